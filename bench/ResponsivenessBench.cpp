// How long the window's event loop stood still while slow work ran: a 10 ms timer measures its
// own lateness; and under an X display (xvfb-run) how long keys and pointer moves sent through
// the X server waited until the application took them. Each case runs on the real window until
// the work ends by itself.
#include "BrowserImportDialog.h"
#include "Collection.h"
#include "DatabaseLocationDialog.h"
#include "FrozenKeyring.h"
#include "InputWaitMeter.h"
#include "MainWindow.h"
#include "PasswordVault.h"
#include "ProgramGlobals.h"
#include "RecordTable.h"
#include "ServerProxy.h"
#include "SilentServer.h"
#include "StorageNames.h"
#include "TestServer.h"
#include "WindowProbes.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>

#include <cstdio>
#include <functional>
#include <optional>

namespace {

// The same limit judges the stalls of the event loop and the waits of the keys; a value equal to
// it still passes.
constexpr double GoalMs = 100;

// The longest gap between two turns of the event loop beyond the timer's own 10 ms.
class StallMeter : public QObject {
public:
    // Works only while the thread's event loop runs, since the timer reports through it. A piece
    // of work that blocks the loop is seen in the first tick after it ends.
    StallMeter()
    {
        m_clock.start();
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.elapsed();
            // With ticks at 500 ms and then 780 ms the stall is 780 - 500 - 10 = 270 ms. A tick
            // that comes early gives a negative number, which the starting value of 0 keeps out.
            longest = std::max(longest, double(now - m_last - 10));
            m_last = now;
        });
        m_timer.start(10);
    }
    double longest = 0;

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    // The last tick on m_clock; 0 stands for the start of the clock, so the first gap is measured
    // like the others.
    qint64 m_last = 0;
};

// Measures one case from before the work until after it. The work has to return by itself, as
// nothing here ends it. With a window given, the waits of keys and pointer moves are measured too;
// cases that have no window yet, or do not need this, leave it null.
void Run(const char* what, const std::function<void()>& work, QWidget* window = nullptr)
{
    StallMeter meter;
    std::unique_ptr<InputWaitMeter> input = window ? std::make_unique<InputWaitMeter>(*window) : nullptr;
    // The first input reaches the window before the work starts.
    QTest::qWait(150);
    QElapsedTimer clock;
    clock.start();
    work();
    // Taken before the closing wait, so that wait is not counted as work.
    const double took = double(clock.elapsed());
    // The loop has to turn once more: work that never let it run has its stall reported only by
    // the late tick, which arrives here. Without this wait such a case would show almost no stall.
    QTest::qWait(150);
    std::printf("%-52s work %7.0f ms   longest stall %6.0f ms (goal %g ms)%s\n", what, took, meter.longest,
                GoalMs, meter.longest > GoalMs ? "  OVER" : "");
    if (input && input->Measuring())
        std::printf("%-52s keys waited at most %6.0f ms (%d keys; goal %g ms)%s; pointer moves %6.0f ms "
                    "(a window the progress window blocks takes them once it is gone)\n",
                    "", input->LongestKeyWaitMs(), input->Handled(), GoalMs,
                    input->LongestKeyWaitMs() > GoalMs ? "  OVER" : "", input->LongestPointerWaitMs());
    else if (window)
        std::printf(
            "%-52s input waits not measured: no X display (run under xvfb-run, QT_QPA_PLATFORM=xcb)\n", "");
    // Output to a pipe or file is buffered; flushing shows each case when it is done and keeps its
    // line if a later case crashes.
    std::fflush(stdout);
}

// Settings that point the next start at a server on this machine; they have to be written before
// Start to take effect.
QByteArray ServerSettings(quint16 port)
{
    return QStringLiteral(
               "[数据库]\n位置=PostgreSQL 服务器\n主机=127.0.0.1\n端口=%1\n数据库名=qavex\n用户名=qavex\n")
        .arg(port)
        .toUtf8();
}

// A reader of the Windows program's database that takes `seconds` and then fails, as on a damaged file.
QString SlowReader(const QString& directory, int seconds)
{
    const QString path = QDir(directory).filePath(QStringLiteral("slow-reader.sh"));
    QFile script(path);
    script.open(QIODevice::WriteOnly);
    script.write(QStringLiteral("#!/bin/sh\nsleep %1\nexit 1\n").arg(seconds).toUtf8());
    // Closed before it is run: Linux refuses to execute a file that is still open for writing.
    script.close();
    // Reading is needed besides executing, because the shell opens the script itself.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    return path;
}

// Bookmark HTML of `count` bookmarks in one folder.
QString WriteBookmarkHtml(const QString& path, int count)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n<DT><H3>导入</H3>\n<DL><p>\n");
    QByteArray chunk;
    for (int i = 0; i < count; ++i) {
        chunk += "<DT><A HREF=\"https://site" + QByteArray::number(i) + ".example.cn/\">网站" +
                 QByteArray::number(i) + "</A>\n";
        // Written out in pieces of about 1 MiB (1 << 20 bytes), so that a file of 1,000,000
        // bookmarks is not held in memory whole.
        if (chunk.size() > (1 << 20)) {
            file.write(chunk);
            chunk.clear();
        }
    }
    // The last piece, shorter than the limit, goes out together with the ends of both lists: the
    // folder's and the outer one.
    file.write(chunk + "</DL><p>\n</DL><p>\n");
    return path;
}

// A Chromium profile under `home` with `count` bookmarks on its bar.
void WriteChromiumProfile(const QString& home, int count)
{
    // Chromium's default profile under the home directory; main has pointed HOME at the same
    // directory, and so the import finds it.
    const QString dir = QDir(home).filePath(QStringLiteral(".config/chromium/Default"));
    QDir().mkpath(dir);
    QFile file(QDir(dir).filePath(QStringLiteral("Bookmarks")));
    file.open(QIODevice::WriteOnly);
    file.write(
        R"({"checksum": "0", "version": 1, "roots": {"bookmark_bar": {"type": "folder", "name": "书签栏", "children": [)");
    // The comma goes before each entry but the first, which keeps the JSON valid for a count of 0
    // or 1 as well.
    for (int i = 0; i < count; ++i)
        file.write((i ? ",\n" : "") +
                   QStringLiteral(R"({"type": "url", "name": "网站%1", "url": "https://site%1.example.cn/"})")
                       .arg(i)
                       .toUtf8());
    file.write(R"(]}, "other": {"type": "folder", "name": "其他书签", "children": []}}})");
}

// Accepts the next 从浏览器导入 dialog, past the progress dialogs before it.
void WhenBrowserChoice()
{
    // Has to be called before the act that opens the dialog. A modal window of another kind is
    // left alone and the watch set again 10 ms later, through a timer, so that the loop can turn
    // and that window can finish meanwhile.
    WhenModal([](QWidget* modal) {
        if (auto* dialog = qobject_cast<BrowserImportDialog*>(modal))
            dialog->按钮_导入->click();
        else
            QTimer::singleShot(10, [] { WhenBrowserChoice(); });
    });
}

// 高级 (the account dialog) on a bookmark whose password is sealed under `mode`, as a new run opens
// it: the key is fetched from the Secret Service (here standing still for 3 s) or derived from the
// primary password at its real cost while the dialog waits.
void RunSealedCase(const char* what, PasswordProtection mode)
{
    Collection c;
    c.Seed({QStringLiteral("工作")}, {});
    // The row goes in with a plain password; the switch of protection below is what seals it.
    c.Execute(
        QStringLiteral("insert into 网址 values (null, '网银', 'https://bank.cn/', '工作', '', 'li', 'pw', "
                       "'u', 'p', '3', 'go', '1', '链接', '', null)"));
    // This first run exists only to seal the collection. The second Start is the one measured, as
    // it has not fetched or derived the key yet.
    c.Start();
    // Sealing may be impossible on this machine; the case is then named and left out, and the
    // others go on.
    if (c.Globals().Vault->SwitchTo(mode, QStringLiteral("主密码")) != VaultError::None) {
        std::printf("%s: the collection could not be sealed here, left out\n", what);
        return;
    }
    MainWindow& w = c.Start();
    c.services.passwordAnswers.enqueue(QStringLiteral("主密码"));
    std::optional<FrozenKeyring> frozen;
    if (mode == PasswordProtection::Keyring) {
        frozen.emplace();
        // The timer can fire only while the wait for the keyring turns the event loop. It starts
        // before Run and its 150 ms of settling, so the work itself sees about 2.85 s of silence.
        QTimer::singleShot(3000, [&frozen] { frozen->GoOn(); });
    }
    Run(
        what,
        [&] {
            SelectRows(w, {0});
            w.按钮2->click();
        },
        &w);
}

void RunClearCase()
{
    Collection c;
    c.Seed({QStringLiteral("工作")}, {});
    c.AddNumberedBookmarks(1000000, QStringLiteral("工作"));
    MainWindow& w = c.Start();
    c.services.messageAnswers.enqueue(MessageAnswer::Yes);
    Run(
        "清空数据 of 1,000,000", [&] { Choose(w, QStringLiteral("清空数据")); }, &w);
    // Message 0 is the question answered with Yes, message 1 what was said after it. If there is
    // no second one, value() gives an empty entry.
    std::printf("    said: %s\n", qPrintable(c.services.messages.value(1).text.left(40)));
}

void RunServerCases()
{
    if (!TestServer::Missing().isEmpty()) {
        std::printf("%s: the server cases left out\n", qPrintable(TestServer::Missing()));
        return;
    }
    // Writes the settings only, so it has to come before the Start of the same collection.
    const auto pointAt = [](Collection& c, const ServerAddress& server) {
        c.WriteSettings(
            QStringLiteral("[数据库]\n位置=PostgreSQL 服务器\n主机=%1\n端口=%2\n数据库名=%3\n用户名=%4\n")
                .arg(server.host, QString::number(server.port), server.database, server.user)
                .toUtf8());
    };
    {
        const ServerAddress server = TestServer::NewCollection();
        Collection c;
        pointAt(c, server);
        MainWindow& w = c.Start();
        c.services.fileAnswers.enqueue(WriteBookmarkHtml(c.Path(QStringLiteral("big.html")), 100000));
        // Counted from here, not from the start of the work: Run waits 150 ms first, so the
        // connections drop about 1.35 s into the import.
        QTimer::singleShot(1500, [server] { TestServer::DropConnections(server); });
        Run(
            "导入数据 of 100,000 on a server, dropped after 1.5 s",
            [&] { Choose(w, QStringLiteral("导入数据")); }, &w);
        std::printf("    said: %s\n", qPrintable(c.services.messages.value(0).text.left(40)));
    }
    {
        ServerProxy proxy(TestServer::NewCollection());
        Collection c;
        pointAt(c, proxy.Address());
        MainWindow& w = c.Start();
        // Only after Start: the case is an act on a connection that once worked. A start against a
        // server that never answers is measured in main.
        proxy.GoSilent();
        QTest::qWait(200);
        Run(
            "an act after a loss, the server then never answers",
            [&] {
                Type(w, QStringLiteral("一"), QStringLiteral("https://1.cn/"), QStringLiteral("工作"));
                QTest::keyClick(w.网站名框, Qt::Key_Return);
            },
            &w);
    }
    {
        const ServerAddress server = TestServer::NewCollection();
        Collection c;
        pointAt(c, server);
        MainWindow& w = c.Start();
        Type(w, QStringLiteral("一"), QStringLiteral("https://1.cn/"), QStringLiteral("工作"));
        w.按钮1->click();
        RecordTable other;
        other.OpenServer(server);
        other.BeginTransaction();
        // With no condition the update touches the whole table, and PostgreSQL holds the locks on
        // the changed rows until the transaction ends. The row must be saved before this,
        // otherwise there would be nothing to lock.
        other.Update(Tables::Bookmarks, QStringLiteral("备注=?"), {}, {QStringLiteral("held")});
        SelectRows(w, {0});
        Run(
            "修改 of a row another machine holds locked",
            [&] {
                w.网站名框->setText(QStringLiteral("二"));
                w.按钮4->click();
            },
            &w);
        std::printf("    said: %s\n", qPrintable(c.services.messages.value(0).text.left(60)));
        // The lock is held until here, so 修改 cannot get the row however long it waits.
        other.Rollback();
    }
    {
        const ServerAddress server = TestServer::NewCollection();
        Collection c;
        pointAt(c, server);
        MainWindow& w = c.Start();
        Type(w, QStringLiteral("一"), QStringLiteral("https://1.cn/"), QStringLiteral("工作"));
        w.按钮1->click();
        // Signals reach only processes of this machine, so the test server has to run here, under
        // a user this one may signal.
        const pid_t backend = pid_t(TestServer::BackendOf(*w.Globals().Database));
        // Selected before the process is stopped, so that 修改 is the first act to meet the silence.
        SelectRows(w, {0});
        // A stopped process keeps its connection open and merely does not answer, which differs
        // from a dropped one. The timer below wakes it, provided the event loop turns during the
        // wait.
        kill(backend, SIGSTOP);
        QTimer::singleShot(3000, [backend] { kill(backend, SIGCONT); });
        Run(
            "修改 while the server's process is stopped for 3 s",
            [&] {
                w.网站名框->setText(QStringLiteral("二"));
                w.按钮4->click();
            },
            &w);
        std::printf("    said: %s\n", c.services.messages.isEmpty()
                                          ? "nothing"
                                          : qPrintable(c.services.messages.value(0).text.left(60)));
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The browser profiles are looked for in a home of the bench's own.
    QTemporaryDir home;
    // Set before the application exists, so that whatever looks for the home directory later finds
    // this one.
    qputenv("HOME", home.path().toUtf8());
    MeteredApplication app(argc, argv);
    // With --server these cases run alone; without it they come last, after the local ones.
    if (argc > 1 && qstrcmp(argv[1], "--server") == 0) {
        RunServerCases();
        return 0;
    }
    const QString fixture = QStringLiteral(QAVEX_SHARED_DIR "/fixtures/legacy/qavex.mdb");

    {
        SilentServer silent;
        Collection c;
        MainWindow& w = c.Start();
        Run("测试连接, a server that never answers", [&] {
            // Set up before Choose, which does not return until the dialog has closed. The handler
            // fills in the silent server, tests the connection and then closes the dialog, and
            // that lets the measured work end.
            WhenModal([&](QWidget* modal) {
                auto* dialog = qobject_cast<DatabaseLocationDialog*>(modal);
                dialog->服务器按钮->setChecked(true);
                dialog->主机框->setText(QStringLiteral("127.0.0.1"));
                dialog->端口框->setValue(silent.serverPort());
                dialog->数据库框->setText(QStringLiteral("qavex"));
                dialog->用户框->setText(QStringLiteral("qavex"));
                dialog->测试连接按钮->click();
                dialog->reject();
            });
            Choose(w, QStringLiteral("数据库位置..."));
        });
    }
    {
        SilentServer silent;
        Collection c;
        c.WriteSettings(ServerSettings(silent.serverPort()));
        // The start is itself the work, so there is no window yet whose input could be measured.
        Run("start, the chosen server never answers", [&] { c.Start(); });
    }
    if (QFile::exists(fixture)) {
        Collection c;
        // Put in the environment before Start, and set anew by the next case, since the script
        // lies in the directory of each case's own collection.
        qputenv("QAVEX_JET_READER", SlowReader(c.Path({}), 3).toUtf8());
        MainWindow& w = c.Start();
        c.services.fileAnswers.enqueue(fixture);
        Run("导入数据, a Windows database read for 3 s", [&] { Choose(w, QStringLiteral("导入数据")); });
    }
    if (QFile::exists(fixture)) {
        Collection c;
        // Laid in the place of the collection's own database before Start, so that the start
        // itself has to read it.
        QFile::copy(fixture, c.Path(QStringLiteral("qavex.mdb")));
        qputenv("QAVEX_JET_READER", SlowReader(c.Path({}), 3).toUtf8());
        Run("start, a Windows database read for 3 s", [&] { c.Start(); });
    } else {
        std::printf("the legacy fixture is not beside the project: the Windows database cases left out\n");
    }
    {
        Collection c;
        MainWindow& w = c.Start();
        // The file is written here, ahead of Run, and does not count in the import's time.
        c.services.fileAnswers.enqueue(WriteBookmarkHtml(c.Path(QStringLiteral("big.html")), 1000000));
        Run(
            "导入数据, a bookmark HTML file of 1,000,000", [&] { Choose(w, QStringLiteral("导入数据")); },
            &w);
        std::printf("    said: %s\n", qPrintable(c.services.messages.value(0).text.left(40)));
    }
    {
        WriteChromiumProfile(home.path(), 100000);
        Collection c;
        MainWindow& w = c.Start();
        // Armed before Choose, because the dialog keeps control until something accepts it.
        WhenBrowserChoice();
        Run("从浏览器导入, a profile of 100,000", [&] { Choose(w, QStringLiteral("从浏览器导入...")); });
        std::printf("    said: %s\n", qPrintable(c.services.messages.value(0).text.left(40)));
    }
    RunSealedCase("高级, the Secret Service answers after 3 s", PasswordProtection::Keyring);
    RunSealedCase("高级, the primary password checked (Argon2id, 256 MiB)",
                  PasswordProtection::PrimaryPassword);
    RunClearCase();
    RunServerCases();
    return 0;
}
