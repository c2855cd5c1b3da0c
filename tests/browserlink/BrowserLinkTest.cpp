#include "BrowserLinkPath.h"
#include "BrowserLinkServer.h"
#include "DatabaseFile.h"
#include "ExtensionRequests.h"
#include "HostLinkTexts.h"
#include "NativeFrames.h"
#include "PasswordVault.h"
#include "RecordTable.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

QByteArray Frame(const QByteArray& message)
{
    const std::string framed = NativeFrames::Framed({message.constData(), size_t(message.size())});
    return QByteArray::fromStdString(framed);
}

// qavex's end as the program has it: a collection file, its vault, the requests and the socket.
struct Qavex {
    explicit Qavex(const QString& directory)
    {
        const QString path = directory + QStringLiteral("/qavex.mdb");
        if (!QFile::exists(path))
            CreateDatabaseFile(path);
        records.Open(path);
    }
    bool Listen(const QString& path)
    {
        if (server.Listen(path))
            return true;
        qWarning("%s", qPrintable(server.ErrorString()));
        return false;
    }
    RecordTable records;
    PasswordVault vault{records};
    ExtensionRequests requests{
        [this] {
            return ExtensionRequests::Reach{&records, &vault};
        },
        [](const QString&, const QString&, std::function<void(bool)> decided) { decided(false); }};
    BrowserLinkServer server{[this](const QJsonObject& request, const BrowserLinkServer::Reply& reply) {
        requests.Answer(request, reply);
    }};
};

// The real host, started as the browser starts it, with the browser's end of its pipes.
class Host {
public:
    Host()
    {
        m_process.setProgram(QStringLiteral(QAVEX_BROWSER_HOST));
        m_process.setArguments({QStringLiteral("chrome-extension://test/")});
        m_process.start();
    }
    bool Started() { return m_process.waitForStarted(5000); }
    void Send(const QByteArray& bytes) { m_process.write(bytes); }
    void Close() { m_process.closeWriteChannel(); }
    // The next `count` answers, waited for with the event loop turning (qavex's end may be in
    // this process); empty when they did not come.
    QList<QJsonObject> Answers(int count)
    {
        QList<QJsonObject> answers;
        const QDeadlineTimer deadline(10000);
        while (answers.size() < count && !deadline.hasExpired()) {
            const QByteArray bytes = m_process.readAllStandardOutput();
            m_reader.Feed({bytes.constData(), size_t(bytes.size())});
            while (const auto frame = m_reader.Next())
                answers.append(QJsonDocument::fromJson(QByteArray::fromStdString(frame->message)).object());
            if (answers.size() < count)
                QTest::qWait(10);
        }
        return answers;
    }
    // The exit status once the host has ended by itself; -1 when it did not.
    int Ended()
    {
        QSignalSpy finished(&m_process, &QProcess::finished);
        if (m_process.state() != QProcess::NotRunning && !finished.wait(10000))
            return -1;
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    // What it wrote after the answers read: nothing but whole frames, so nothing left over.
    bool NothingElseWritten()
    {
        const QByteArray rest = m_process.readAllStandardOutput();
        m_reader.Feed({rest.constData(), size_t(rest.size())});
        return !m_reader.Next() && !m_reader.InFrame();
    }

private:
    QProcess m_process;
    NativeFrames::Reader m_reader;
};

} // namespace

// The browser's side of the link (the host) against qavex's (the server), both real, on a socket in
// a runtime directory of the test's own.
class BrowserLinkTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_runtime.isValid());
        QVERIFY(QFile::setPermissions(m_runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                            QFileDevice::ExeOwner));
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
        QVERIFY(BrowserLinkPath().startsWith(m_runtime.path()));
    }

    void hostAnswersWhatItCannotPass_data()
    {
        QTest::addColumn<bool>("qavexRunning");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<QJsonValue>("requestId");
        const QByteArray request = R"({"type":"logins","url":"https://a.cn/","requestId":7})";
        QTest::newRow("unpaired") << true << Frame(request) << QStringList{QStringLiteral("未配对")}
                                  << QJsonValue(7);
        QTest::newRow("qavex not running")
            << false << Frame(request) << QStringList{HostLinkTexts::NotRunning} << QJsonValue(7);
        QTest::newRow("length 0") << true << Frame({}) << QStringList{HostLinkTexts::EmptyMessage}
                                  << QJsonValue();
        QByteArray tooLong = QByteArray(4, '\0');
        const quint32 length = 2 * NativeFrames::LargestMessage;
        std::memcpy(tooLong.data(), &length, sizeof length);
        tooLong += QByteArray(length, '{') + Frame(request);
        QTest::newRow("over 1 MiB, then one that is not")
            << true << tooLong << QStringList{HostLinkTexts::MessageTooLong, QStringLiteral("未配对")}
            << QJsonValue(7);
        QTest::newRow("not UTF-8") << true << Frame("{\"a\":\"\xff\xfe\"}")
                                   << QStringList{HostLinkTexts::NotJson} << QJsonValue();
        QTest::newRow("not JSON") << true << Frame("{\"type\":") << QStringList{HostLinkTexts::NotJson}
                                  << QJsonValue();
        QTest::newRow("JSON but no object")
            << true << Frame("[1,2]") << QStringList{HostLinkTexts::NotJson} << QJsonValue();
    }

    // Each message gets one answer saying what became of it; the host goes on to the next.
    void hostAnswersWhatItCannotPass()
    {
        QFETCH(bool, qavexRunning);
        QFETCH(QByteArray, input);
        QFETCH(QStringList, errors);
        QFETCH(QJsonValue, requestId);
        std::unique_ptr<Qavex> qavex;
        if (qavexRunning) {
            qavex = std::make_unique<Qavex>(m_runtime.path());
            QVERIFY(qavex->Listen(BrowserLinkPath()));
        }
        Host host;
        QVERIFY(host.Started());
        host.Send(input);
        const QList<QJsonObject> answers = host.Answers(int(errors.size()));
        QCOMPARE(answers.size(), errors.size());
        for (qsizetype i = 0; i < answers.size(); ++i) {
            QCOMPARE(answers[i].value(QStringLiteral("ok")), QJsonValue(false));
            QCOMPARE(answers[i].value(QStringLiteral("error")).toString(), errors[i]);
        }
        QCOMPARE(answers.last().value(QStringLiteral("requestId")),
                 requestId.isNull() ? QJsonValue(QJsonValue::Undefined) : requestId);
        host.Close();
        QCOMPARE(host.Ended(), 0);
        QVERIFY(host.NothingElseWritten());
    }

    // A message cut short by the browser's end: the host says so on its error output and fails.
    void hostEndsOnAMessageCutShort()
    {
        Host host;
        QVERIFY(host.Started());
        host.Send(Frame(R"({"type":"logins"})").left(9));
        host.Close();
        QCOMPARE(host.Ended(), 1);
        QVERIFY(host.NothingElseWritten());
    }

    // qavex ending ends the host, as the browser ending does.
    void hostEndsWithQavex()
    {
        auto qavex = std::make_unique<Qavex>(m_runtime.path());
        QVERIFY(qavex->Listen(BrowserLinkPath()));
        Host host;
        QVERIFY(host.Started());
        host.Send(Frame(R"({"requestId":1})"));
        QCOMPARE(host.Answers(1).size(), 1);
        qavex.reset();
        QCOMPARE(host.Ended(), 0);
    }

    // A socket left behind by a qavex that ended unannounced is taken over; one that answers is not.
    void listeningTakesOverOnlyADeadSocket()
    {
        const QString path = m_runtime.filePath(QStringLiteral("taken.sock"));
        {
            Qavex first(m_runtime.path());
            QVERIFY(first.Listen(path));
            Qavex second(m_runtime.path());
            QVERIFY(!second.server.Listen(path));
            QVERIFY(second.server.ErrorString().contains(QStringLiteral("另一个 qavex")));
        }
        const QString other = m_runtime.filePath(QStringLiteral("other.sock"));
        QFile file(other);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        Qavex notOnAFile(m_runtime.path());
        QVERIFY(!notOnAFile.server.Listen(other));
        QVERIFY(QFile::exists(other));
        // Bound and closed without being removed, as a qavex that was killed leaves it.
        const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        std::copy(name.begin(), name.end(), address.sun_path);
        QCOMPARE(::bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(stale);
        Qavex third(m_runtime.path());
        QVERIFY(third.Listen(path));
        QCOMPARE(QFile::permissions(path) & (QFileDevice::ReadOther | QFileDevice::WriteOther |
                                             QFileDevice::ReadGroup | QFileDevice::WriteGroup),
                 QFileDevice::Permissions());
    }

private:
    QTemporaryDir m_runtime;
};

QTEST_GUILESS_MAIN(BrowserLinkTest)
#include "BrowserLinkTest.moc"
