// One round trip of the browser extension's link (goal 10 ms): the logins of a tab asked as the
// extension asks them (sealed under the pairing's key), written to the real host as the browser
// writes it, carried to qavex's end, answered from a collection of 100,000 bookmarks, sealed, and
// read back and opened.
#include "BookmarkCollection.h"
#include "BrowserLinkPath.h"
#include "BrowserLinkServer.h"
#include "DatabaseFile.h"
#include "ExtensionRequests.h"
#include "MessageSeal.h"
#include "NativeFrames.h"
#include "PasswordVault.h"
#include "RecordTable.h"
#include "StorageNames.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QString Base64(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

// The reverse of Base64 for one field of a message; a missing or non-text field gives empty bytes.
QByteArray Bytes(const QJsonObject& object, const char* key)
{
    return QByteArray::fromBase64(object.value(QLatin1String(key)).toString().toLatin1());
}

// qavex's end, on a thread of its own as the window's thread would turn it.
struct Qavex {
    // The members are built in the order they stand and destroyed in reverse: the vault and the
    // requests use the records, and the server, which calls the requests, comes last and so goes
    // first. The file is opened once all of them exist.
    explicit Qavex(const QString& path) { records.Open(path); }
    RecordTable records;
    PasswordVault vault{records};
    // The first function hands out the records and the vault when they are asked for; the second
    // takes the place of the user's consent and agrees at once, so pairing waits for nobody.
    ExtensionRequests requests{
        [this] {
            return ExtensionRequests::Reach{&records, &vault};
        },
        [](const QString&, const QString&, std::function<void(bool)> decided) { decided(true); }};
    BrowserLinkServer server{[this](const QJsonObject& request, const BrowserLinkServer::Reply& reply) {
        requests.Answer(request, reply);
    }};
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Both numbers must be at least 1: the choice of a site divides by `bookmarks`, and the median
    // needs a timing.
    const int runs = argc > 1 ? std::atoi(argv[1]) : 500;
    const int bookmarks = argc > 2 ? std::atoi(argv[2]) : 100000;
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Set before the server listens and before the host starts, since the host inherits the
    // environment: both then see the same private directory instead of the user's own.
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    const QString path = runtime.filePath(QStringLiteral("qavex.mdb"));
    {
        // The scope ends this table before the Qavex object opens the same file on the other
        // thread. One transaction holds all the inserts.
        RecordTable records;
        if (!CreateDatabaseFile(path) || !records.Open(path) || !records.BeginTransaction())
            return 1;
        // Bookmark 123 gets category 23 (123 % 50) and a site that no other bookmark has.
        for (int i = 0; i < bookmarks; ++i)
            records.Insert(Tables::Bookmarks, QStringLiteral("名称,地址,分类,账号,密码"),
                           {QStringLiteral("网站%1").arg(i),
                            QStringLiteral("https://www.site%1.com.cn/login").arg(i),
                            QStringLiteral("分类%1").arg(i % 50), QStringLiteral("user%1").arg(i),
                            QStringLiteral("密码%1").arg(i)});
        records.Commit();
    }

    QThread thread;
    thread.start();
    QObject anchor;
    // The anchor does no work itself: the thread it belongs to is the one that runs the functions
    // invoked on it.
    anchor.moveToThread(&thread);
    Qavex* qavex = nullptr;
    QByteArray publicKey(crypto_box_PUBLICKEYBYTES, '\0'), secretKey(crypto_box_SECRETKEYBYTES, '\0');
    crypto_box_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                       reinterpret_cast<unsigned char*>(secretKey.data()));
    QJsonObject paired;
    bool listening = false;
    // The blocking call holds this thread until the function has returned, so it may capture
    // locals by reference, and `qavex` and `listening` can be read afterwards without a lock.
    QMetaObject::invokeMethod(
        &anchor,
        [&] {
            qavex = new Qavex(path);
            listening = qavex->server.Listen(BrowserLinkPath());
            qavex->requests.Answer({{QStringLiteral("type"), QStringLiteral("pair")},
                                    {QStringLiteral("publicKey"), Base64(publicKey)}},
                                   [&](const QJsonObject& answer) { paired = answer; });
        },
        Qt::BlockingQueuedConnection);
    // The pairing's answer carries the shared key boxed for the public key sent above; only the
    // secret half made here opens it. That key then seals and opens the messages of all runs.
    const auto key = MessageSeal::OpenBoxed(
        {Bytes(paired, "qavexKey"), Bytes(paired, "nonce"), Bytes(paired, "box")}, secretKey);
    if (!listening || !key)
        return 1;

    QProcess host;
    host.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../qavex-browser-host"), {});
    if (!host.waitForStarted())
        return 1;
    std::vector<double> times;
    // Kept across the runs, because the reader holds bytes that do not yet make a whole frame.
    NativeFrames::Reader reader;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        // Steps of 97 spread the questions over the collection: with 100,000 bookmarks run 3 asks
        // for site 291, and run 1031 wraps round to site 7 (100,007 % 100,000).
        const QJsonObject inner{
            {QStringLiteral("type"), QStringLiteral("logins")},
            {QStringLiteral("url"), QStringLiteral("https://www.site%1.com.cn/").arg(i * 97 % bookmarks)},
            {QStringLiteral("time"), double(QDateTime::currentMSecsSinceEpoch())}};
        // A fresh nonce for each message: under one key a nonce must not be used twice.
        const QByteArray nonce = MessageSeal::RandomBytes(MessageSeal::NonceBytes);
        // Type, pairing and nonce travel in the open, as they are needed to open the box; the
        // question itself is only inside it.
        const QJsonObject message{
            {QStringLiteral("type"), QStringLiteral("sealed")},
            {QStringLiteral("pairing"), paired.value(QStringLiteral("pairing"))},
            {QStringLiteral("nonce"), Base64(nonce)},
            {QStringLiteral("box"), Base64(MessageSeal::Seal(QJsonDocument(inner).toJson(), nonce, *key))}};
        const std::string frame =
            NativeFrames::Framed(QJsonDocument(message).toJson(QJsonDocument::Compact).toStdString());
        host.write(frame.data(), qint64(frame.size()));
        host.waitForBytesWritten();
        std::optional<NativeFrames::Reader::Frame> answer;
        // An answer may come in pieces, so bytes are fed until a whole frame is there. Five
        // seconds without output end the run as failed.
        while (!answer && host.waitForReadyRead(5000)) {
            const QByteArray bytes = host.readAllStandardOutput();
            reader.Feed({bytes.constData(), size_t(bytes.size())});
            answer = reader.Next();
        }
        if (!answer)
            return 1;
        const QJsonObject sealed =
            QJsonDocument::fromJson(QByteArray::fromStdString(answer->message)).object();
        const auto opened = MessageSeal::Open(Bytes(sealed, "box"), Bytes(sealed, "nonce"), *key);
        // A box that does not open and an answer without a true "ok" both fail the run, so a quick
        // refusal cannot pass for a good time.
        if (!opened || !QJsonDocument::fromJson(*opened).object().value(QStringLiteral("ok")).toBool())
            return 1;
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    // Closes the host's standard input, then waits for it to exit while the server still stands.
    host.closeWriteChannel();
    host.waitForFinished();
    // Deleted on the thread that created it, and before quit: a blocking call needs that thread's
    // event loop still running.
    QMetaObject::invokeMethod(
        &anchor, [&] { delete qavex; }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();

    // Sorted, the timings give their figures by index: of 500 runs, 250 is the median, 475 the
    // 95th percentile and the last one the longest.
    std::sort(times.begin(), times.end());
    std::printf("host round trip (sealed logins of a tab among %d bookmarks), %d runs: median %.3f ms, "
                "95th %.3f ms, at most %.3f ms (goal 10 ms)\n",
                bookmarks, runs, times[times.size() / 2], times[times.size() * 95 / 100], times.back());
    return 0;
}
