/*
 * Tests starting and ending the program: its command line, its single window for each collection,
 * the files it creates, and termination by a signal at awkward moments. Most tests run a child
 * process in a temporary directory, wait for a sign that it has got far enough, act on it and then
 * look at its exit status and files. The child is either an installed copy of the program or this
 * test executable itself, which main sends into RunMoment when it is given a moment. A few tests
 * build the main window in this process with scripted services.
 */
#include "StartUp.h"
#include "BuiltInTexts.h"
#include "FrozenKeyring.h"
#include "IniFile.h"
#include "MainWindow.h"
#include "PasswordProtectionDialog.h"
#include "ProgramGlobals.h"
#include "QtRuntimeServices.h"
#include "Requirement.h"
#include "ScriptedRuntimeServices.h"
#include "SilentServer.h"
#include "SingleInstance.h"
#include "StorageNames.h"
#include "SystemKeyring.h"
#include "TerminationSignals.h"
#include "WorkProgress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

// Marks a start of this executable as a child; main looks for it before QTest reads the arguments.
const char* const MomentArgument = "--moment";

// The flush is needed because output to a pipe is buffered in blocks: without it the waiting test
// would not see the line while the child is held.
void SayReady()
{
    std::puts("ready");
    std::fflush(stdout);
}

// The program's own start sequence (StartUp, real message boxes and dialogs) in a process of its
// own, held at one moment until a signal comes: a message box, a dialog, or long work writing
// under a progress dialog.
int RunMoment(int argc, char** argv)
{
    // main has checked that there are exactly four arguments: program, marker, moment and
    // directory.
    const QByteArray moment = argv[2];
    const QString directory = QString::fromLocal8Bit(argv[3]);
    QApplication app(argc, argv);
    TerminationSignals termination;
    ProgramGlobals globals;
    QtRuntimeServices services(directory);
    return StartUp([&]() -> QWidget* {
        auto* window = new MainWindow(globals, services);
        // Runs from the event loop, after this function has handed the window over. `window` is
        // captured by value because it is a local that is gone by then; the others live in
        // RunMoment.
        QTimer::singleShot(0, window, [&, window] {
            // Said from inside the moment's own loop: the moment is on screen.
            QTimer::singleShot(200, SayReady);
            if (moment == "box") {
                services.ShowMessage(QStringLiteral("确定吗？"), MessageStyle::YesNo, {}, window);
            } else if (moment == "dialog") {
                // Modal like the message box: exec runs a loop of its own, which the signal must
                // also bring to an end.
                PasswordProtectionDialog dialog(*globals.Vault, *globals.Database, services, window);
                dialog.exec();
            } else if (moment == "keyring") {
                // The window waits for the Secret Service (stopped by the test meanwhile).
                SystemKeyring().Read(QStringLiteral("任意"));
            } else if (moment == "progress") {
                RecordTable& database = *globals.Database;
                WorkProgress progress(window, QStringLiteral("写入"), 0);
                database.BeginTransaction();
                bool goOn = true;
                // Has no end of its own: it writes until Step returns false, so the signal must
                // reach the work through the progress dialog.
                for (int i = 0; goOn; ++i) {
                    // The test later searches for this name; the counter keeps the addresses
                    // different from each other.
                    database.Insert(Tables::Bookmarks, QStringLiteral("名称,地址"),
                                    {QStringLiteral("半途"), QStringLiteral("https://half.cn/%1").arg(i)});
                    goOn = progress.Step(i, 0);
                }
                // Reached once the work is told to stop; the inserted rows must not outlive it.
                database.Rollback();
            }
        });
        return window;
    });
}

} // namespace

// The helpers above the slots install, run, question and stop the program. Each test uses a
// temporary directory of its own, so collections, sockets and locks of different tests do not
// meet.
class StartUpTest : public QObject {
    Q_OBJECT

private:
    static QString Program()
    {
        // The build's program directory comes from the environment, which must be set before these
        // tests are run.
        return QDir(qEnvironmentVariable("QAVEX_TEST_BINARY_DIR")).filePath(QStringLiteral("qavex"));
    }

    // The launcher and the program library in a directory of their own: that is the collection's.
    static QString InstallInto(const QTemporaryDir& dir)
    {
        // QFile::copy does not overwrite, so a second call for the same directory leaves the first
        // copies in place.
        const QString program = dir.filePath(QStringLiteral("qavex"));
        QFile::copy(Program(), program);
        QFile::copy(QDir(qEnvironmentVariable("QAVEX_TEST_BINARY_DIR")).filePath(QStringLiteral("corvl.qrt")),
                    dir.filePath(QStringLiteral("corvl.qrt")));
        return program;
    }

    // Asks the qavex serving `directory` to come to the front, as a second start does.
    static bool Answers(const QString& directory)
    {
        // Sends "raise" and expects "raised" within three seconds. No connection, no reply and
        // another reply all count as false, so tests can poll this while the program starts and
        // also use it to show that nobody is serving.
        QLocalSocket socket;
        socket.connectToServer(SingleInstance::ServerName(directory));
        if (!socket.waitForConnected(3000))
            return false;
        socket.write("raise\n");
        return socket.waitForReadyRead(3000) && socket.readLine() == "raised\n";
    }

    // Status -1 stands for a run that never finished; it matches none of the statuses 0, 1 and 2
    // the tables expect.
    struct Outcome {
        int status = -1;
        QString out;
        QString err;
    };

    // `changes`: variables set, or removed when their value is empty.
    static Outcome RunVerb(const QString& program, const QStringList& arguments,
                           const QHash<QString, QString>& changes = {})
    {
        QProcess process;
        // Relative names such as "out.txt" are therefore found beside the installed program.
        process.setWorkingDirectory(QFileInfo(program).path());
        // No display: the verbs need none.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        // Applied after the removals above, so a caller's value has the last word.
        for (auto change = changes.cbegin(); change != changes.cend(); ++change) {
            if (change.value().isEmpty())
                environment.remove(change.key());
            else
                environment.insert(change.key(), change.value());
        }
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        // After 30 seconds the empty outcome is returned, and the destructor of QProcess kills the
        // child.
        if (!process.waitForFinished(30000))
            return {};
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    // Sends the signal; the process must end by itself, with status 0.
    static void EndsInOrder(QProcess& process, int signal)
    {
        ::kill(pid_t(process.processId()), signal);
        // A failed check leaves this helper but not the calling test, which goes on with the
        // failure recorded.
        QVERIFY(process.waitForFinished(20000));
        // A process that had not handled the signal would be ended by it and count as a crash, so
        // this tells an orderly end from a mere death.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
    }

    // A file that cannot be opened gives an empty array, which lets a test poll for one that has
    // yet to be written.
    static QByteArray FileBytes(const QString& path)
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

    static QString StoredCategory(const QTemporaryDir& dir)
    {
        // The default "x" is no stored number, so a missing entry cannot pass for a saved
        // category.
        return IniFile(dir.filePath(QStringLiteral("qavex.ini")))
            .Read(Settings::CurrentCategory.section, Settings::CurrentCategory.key, QStringLiteral("x"));
    }

private slots:
    // Each row names the state of the collection before the run, the arguments, the exit status
    // and a part of the expected message. Status 0 means done, 1 that the work failed or was
    // incomplete, 2 that the arguments were wrong.
    void commandLineVerbs_data()
    {
        QTest::addColumn<QString>("collection"); // none, foreign, stored, locked (stored, held)
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");
        QTest::newRow("help") << "none" << QStringList{"--help"} << 0 << "用法：qavex";
        QTest::newRow("version") << "none" << QStringList{"--version"} << 0 << "qavex 0.1";
        QTest::newRow("unknown") << "none" << QStringList{"--bogus"} << 2 << "参数不对：--bogus";
        QTest::newRow("export without a file") << "stored" << QStringList{"--export"} << 2 << "用法";
        QTest::newRow("check, no collection") << "none" << QStringList{"--check"} << 1 << "没有收藏";
        QTest::newRow("check, a foreign file")
            << "foreign" << QStringList{"--check"} << 1 << "不是 qavex 的数据库文件";
        QTest::newRow("check") << "stored" << QStringList{"--check"} << 0 << "数据库完好";
        QTest::newRow("check, held by another program")
            << "locked" << QStringList{"--check"} << 1 << "数据库正被另一个程序使用";
        QTest::newRow("export, a foreign file")
            << "foreign" << QStringList{"--export", "out.txt"} << 1 << "不是 qavex 的数据库文件";
        QTest::newRow("export, unwritable")
            << "stored" << QStringList{"--export", "/no/such/dir/out.txt"} << 1 << "无法写入文件";
        QTest::newRow("export as text")
            << "stored" << QStringList{"--export", "out.txt"} << 0 << "已导出 2 个网址";
        QTest::newRow("import, missing file")
            << "stored" << QStringList{"--import", "missing.txt"} << 1 << "无法打开文件";
        QTest::newRow("import, a foreign file")
            << "foreign" << QStringList{"--import", "in.txt"} << 1 << "不是 qavex 的数据库文件";
        // The good line is imported and the bad one is reported by number; the status is still 1,
        // so a script notices.
        QTest::newRow("import, lines left out") << "stored" << QStringList{"--import", "short.txt"} << 1
                                                << "已导入 1 个网址，1 行格式不对未导入（第 2 行：少于三项）";
        // A device without an end must be refused at once, or the import would read for ever.
        QTest::newRow("import, a device")
            << "stored" << QStringList{"--import", "/dev/zero"} << 1 << "无法打开文件";
        // The preparation has already imported this file, so both addresses are repeats; that is
        // no failure.
        QTest::newRow("import again: repeats") << "stored" << QStringList{"--import", "in.txt"} << 0
                                               << "已导入 0 个网址，2 个已经收藏过的网址未导入";
    }

    void commandLineVerbs()
    {
        QTemporaryDir dir;
        const QString program = InstallInto(dir);
        QFile in(dir.filePath(QStringLiteral("in.txt")));
        QVERIFY(in.open(QIODevice::WriteOnly));
        // Four fields: name, address, category and note, the second line with an empty note. The
        // export below must give back the same bytes.
        in.write("甲|https://a.cn/|工作|备注\r\n乙|https://b.cn/|新闻|\r\n");
        in.close();
        QFile shortLine(dir.filePath(QStringLiteral("short.txt")));
        QVERIFY(shortLine.open(QIODevice::WriteOnly));
        // The first line has three fields, the least allowed, and the second has one.
        shortLine.write("丙|https://c.cn/|工作\r\n坏行\r\n");
        shortLine.close();
        QFETCH(QString, collection);
        if (collection == QStringLiteral("foreign")) {
            QFile foreign(dir.filePath(QStringLiteral("qavex.mdb")));
            QVERIFY(foreign.open(QIODevice::WriteOnly));
            foreign.write("not a database");
        } else if (collection != QStringLiteral("none")) {
            // The stored state is made by the program's own import, so its normal message is
            // checked on the way.
            const Outcome imported = RunVerb(program, {QStringLiteral("--import"), QStringLiteral("in.txt")});
            QCOMPARE(imported.status, 0);
            QCOMPARE(imported.out.trimmed(), QStringLiteral("已导入 2 个网址"));
        }
        // Another program in the middle of writing it.
        QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
        holder.setDatabaseName(dir.filePath(QStringLiteral("qavex.mdb")));
        if (collection == QStringLiteral("locked")) {
            QVERIFY(holder.open());
            // SQLite's exclusive transaction keeps other connections from reading as well, which
            // is what the check must run into.
            QVERIFY(QSqlQuery(holder).exec(QStringLiteral("begin exclusive")));
        }
        QFETCH(QStringList, arguments);
        const Outcome outcome = RunVerb(program, arguments);
        // Closing ends the lock. The handle must then be let go before the connection is removed,
        // as Qt warns about one still in use; the next row uses the same name again.
        holder.close();
        holder = {};
        QSqlDatabase::removeDatabase(QStringLiteral("holder"));
        QTEST(outcome.status, "status");
        QFETCH(QString, said);
        // Success is reported on standard output and failure on standard error; a message on the
        // wrong one fails here.
        QVERIFY2((outcome.status == 0 ? outcome.out : outcome.err).contains(said),
                 qPrintable(outcome.out + outcome.err));
        if (arguments == QStringList{"--export", "out.txt"} && outcome.status == 0) {
            QFile out(dir.filePath(QStringLiteral("out.txt")));
            QVERIFY(out.open(QIODevice::ReadOnly));
            // The round trip: the imported lines come back in the same order, with the same line
            // ends and the empty note.
            QCOMPARE(out.readAll(), QByteArray("甲|https://a.cn/|工作|备注\r\n乙|https://b.cn/|新闻|\r\n"));
        }
        if (collection == QStringLiteral("foreign")) {
            QFile foreign(dir.filePath(QStringLiteral("qavex.mdb")));
            QVERIFY(foreign.open(QIODevice::ReadOnly));
            // Whichever verb met the foreign file, it must be left byte for byte as it was.
            QCOMPARE(foreign.readAll(), QByteArray("not a database"));
        }
    }

    // A running window and a command line import must not write to the same collection. The window
    // is started first, and imports are then tried under several environments.
    void importIsRefusedWhileTheWindowRuns()
    {
        QTemporaryDir dir;
        const QString program = InstallInto(dir);
        QProcess window;
        window.start(program, {});
        QVERIFY(window.waitForStarted());
        // Once it answers, the window has taken the collection; an import tried earlier could win
        // the race.
        QTRY_VERIFY_WITH_TIMEOUT(Answers(dir.path()), 20000);
        QFile in(dir.filePath(QStringLiteral("in.txt")));
        QVERIFY(in.open(QIODevice::WriteOnly));
        in.write("甲|https://a.cn/|工作|\r\n");
        in.close();
        // Whatever the environment says of where sessions keep their files: the lock is the
        // collection's own.
        QTemporaryDir otherRuntime;
        // Three cases: the environment unchanged, the runtime and temporary directories moved
        // elsewhere, and XDG_RUNTIME_DIR removed, which is what an empty value means to RunVerb.
        for (const QHash<QString, QString>& environment :
             {QHash<QString, QString>{},
              QHash<QString, QString>{{QStringLiteral("XDG_RUNTIME_DIR"), otherRuntime.path()},
                                      {QStringLiteral("TMPDIR"), otherRuntime.path()}},
              QHash<QString, QString>{{QStringLiteral("XDG_RUNTIME_DIR"), QString()}}}) {
            const Outcome refused =
                RunVerb(program, {QStringLiteral("--import"), QStringLiteral("in.txt")}, environment);
            QCOMPARE(refused.status, 1);
            QVERIFY(refused.err.contains(QStringLiteral("qavex 正在使用这个收藏")));
        }
        // Reading is safe beside it.
        QCOMPARE(RunVerb(program, {QStringLiteral("--check")}).status, 0);
        // On Unix this sends SIGTERM, so the window closes in order and frees the directory before
        // it is deleted.
        window.terminate();
        QVERIFY(window.waitForFinished(20000));
    }

    // Goes through four starts: the first serves the collection, the second must give way to it, a
    // third in another directory must run beside it, and one after a crash must take over.
    void secondStartOfACollectionRaisesTheFirst()
    {
        QTemporaryDir dir;
        const QString program = InstallInto(dir);
        QProcess first;
        first.start(program, {});
        QVERIFY(first.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(Answers(dir.path()), 20000);

        QProcess second;
        second.start(program, {});
        // The second start ends by itself, with status 0, because raising the running window is
        // what the user wanted.
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);

        // Another collection is another qavex.
        QTemporaryDir other;
        QProcess third;
        third.start(InstallInto(other), {});
        QVERIFY(third.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(Answers(other.path()), 20000);
        QCOMPARE(third.state(), QProcess::Running);
        third.terminate();
        QVERIFY(third.waitForFinished(20000));

        // A crashed run leaves its socket behind; the next start takes it over instead of obeying it.
        first.kill();
        QVERIFY(first.waitForFinished(20000));
        // The socket may still exist but nobody answers on it, which is the state the next start
        // has to recognise.
        QVERIFY(!Answers(dir.path()));
        QProcess after;
        after.start(program, {});
        QVERIFY(after.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(Answers(dir.path()), 20000);
        QCOMPARE(after.state(), QProcess::Running);
        after.terminate();
        QVERIFY(after.waitForFinished(20000));
        QCOMPARE(after.exitCode(), 0);
    }

    // A qavex of the collection that takes connections but does not answer (busy) is never taken
    // over: the second start says so and leaves its socket and the collection alone.
    void slowInstanceIsNotTakenOver()
    {
        QTemporaryDir dir;
        const QString program = InstallInto(dir);
        // The test plays the busy instance: it holds the collection and listens under its name,
        // but never reads a request or replies.
        SingleInstance holder(dir.path());
        QVERIFY(holder.HoldCollection());
        QLocalServer first;
        QVERIFY(first.listen(SingleInstance::ServerName(dir.path())));
        QProcess second;
        second.start(program, {});
        QVERIFY(second.waitForStarted());
        // Gives the second start time to connect, wait in vain and decide. No database may have
        // appeared by then, as that would mean it had gone on to open the collection.
        QTest::qWait(8000);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("qavex.mdb"))));
        QLocalSocket socket;
        // The first instance's name must still be there to connect to after the second start has
        // given up.
        socket.connectToServer(SingleInstance::ServerName(dir.path()));
        QVERIFY(socket.waitForConnected(3000));
        QTRY_VERIFY(first.hasPendingConnections());
        // The second start may still be showing its message or may have ended already; both are
        // accepted, but if it runs it must end in order.
        if (second.state() != QProcess::NotRunning)
            EndsInOrder(second, SIGTERM);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("qavex.mdb"))));
    }

    // Two starts in the same directory. The inner blocks matter: at their end the window goes
    // first and the globals after it, so the files are looked at with nothing still open.
    void firstStartCreatesBothFilesAndLaterStartsNothing()
    {
        QTemporaryDir dir;
        ScriptedRuntimeServices services(dir.path());
        {
            ProgramGlobals globals;
            MainWindow window(globals, services);
            QCOMPARE(window.windowTitle(), BuiltInTexts::Caption());
            QVERIFY(globals.Database->IsOpen());
        }
        // The full list is compared, so a journal or other file left behind fails as well.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), (QStringList{"qavex.ini", "qavex.mdb"}));
        const QDateTime created = QFileInfo(dir.filePath(QStringLiteral("qavex.mdb"))).lastModified();
        {
            ProgramGlobals globals;
            MainWindow window(globals, services);
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), (QStringList{"qavex.ini", "qavex.mdb"}));
        // An unchanged time shows that the second start did not write to the database.
        QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("qavex.mdb"))).lastModified(), created);
        QVERIFY(services.messages.isEmpty());
    }

    void foreignDatabaseFileIsReportedAndKept()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qavex.mdb"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The length is given because the text begins with a zero byte, at which a plain C string
        // would end: 4 bytes and the 15 of "Standard Jet DB" make 19.
        file.write("\x00\x01\x00\x00Standard Jet DB", 19);
        file.close();

        ScriptedRuntimeServices services(dir.path());
        {
            ProgramGlobals globals;
            MainWindow window(globals, services);
            // The window is still built although the database could not be opened.
            QVERIFY(!globals.Database->IsOpen());
        }
        // Exactly one message, naming the file, and the scripted services have recorded it instead
        // of showing it.
        QCOMPARE(services.messages.size(), 1);
        QCOMPARE(services.messages[0].text, QStringLiteral("无法打开数据库文件：") + path);
        QCOMPARE(services.messages[0].icon, MessageStyle::ErrorIcon);
        QCOMPARE(services.messages[0].title, QStringLiteral("错误："));
        // Still the 19 bytes written above, so no new database was put in its place.
        QCOMPARE(QFileInfo(path).size(), 19);
    }

    // The real program, in a directory of its own: a signal ends it like closing its window does.
    void terminationSignalClosesTheWindow_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }

    // The names passed to RunMoment. Its "keyring" moment is used by the test of waits further
    // down, which has to stop the Secret Service first.
    void terminationSignalAtAnyMoment_data()
    {
        QTest::addColumn<QByteArray>("moment");
        QTest::newRow("message box") << QByteArray("box");
        QTest::newRow("dialog") << QByteArray("dialog");
        QTest::newRow("progress dialog, writing") << QByteArray("progress");
    }

    // Whatever is open, SIGTERM ends with status 0: the window closed in order (its state saved),
    // the work's transaction rolled back.
    void terminationSignalAtAnyMoment()
    {
        QFETCH(QByteArray, moment);
        QTemporaryDir dir;
        QProcess process;
        // Starts this same executable again; the marker makes main run the moment instead of the
        // tests.
        process.start(QCoreApplication::applicationFilePath(),
                      {QString::fromLatin1(MomentArgument), QString::fromLatin1(moment), dir.path()});
        QVERIFY(process.waitForStarted());
        QVERIFY(process.waitForReadyRead(20000));
        // The child has reached its moment and has printed nothing else so far.
        QCOMPARE(process.readAllStandardOutput(), QByteArray("ready\n"));
        EndsInOrder(process, SIGTERM);
        // Written when the window closes, so its presence shows an orderly close and not just an
        // end with status 0.
        QCOMPARE(StoredCategory(dir), QStringLiteral("1"));
        RecordTable records;
        QVERIFY(records.Open(dir.filePath(QStringLiteral("qavex.mdb"))));
        // No row of the interrupted writing may be found. For the other two moments nothing was
        // written, and the check holds as well.
        QCOMPARE(records.Query(Tables::Bookmarks, QStringLiteral("ID"), QStringLiteral("名称='半途'")),
                 RecordSet(0));
    }

    // A signal during --import rolls it back and ends with status 0, leaving no journal behind.
    void terminationSignalDuringACommandLineImport()
    {
        QTemporaryDir dir;
        const QString program = InstallInto(dir);
        QFile in(dir.filePath(QStringLiteral("many.txt")));
        QVERIFY(in.open(QIODevice::WriteOnly));
        // So many lines that the import is still at work when the signal comes. The addresses all
        // differ, so none is left out as a repeat; the categories repeat after 50.
        for (int i = 0; i < 400000; ++i)
            in.write(QStringLiteral("站%1|https://a%1.cn/|分类%2|\r\n").arg(i).arg(i % 50).toUtf8());
        in.close();
        QProcess process;
        process.setWorkingDirectory(dir.path());
        process.start(program, {QStringLiteral("--import"), in.fileName()});
        QVERIFY(process.waitForStarted());
        const QString journal = dir.filePath(QStringLiteral("qavex.mdb-journal"));
        // SQLite creates the journal when a transaction begins to write, so its appearance means
        // the import is in the middle of its work. The wait also ends if the process does, which
        // the next line reports in plain words.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(journal) || process.state() == QProcess::NotRunning, 20000);
        QVERIFY2(process.state() == QProcess::Running, "the import ended before it could be stopped");
        EndsInOrder(process, SIGTERM);
        QVERIFY(QString::fromUtf8(process.readAllStandardError()).contains(QStringLiteral("导入已停止")));
        // SQLite removes the journal when the rollback is complete; one left here would mean an
        // unfinished transaction.
        QVERIFY(!QFile::exists(journal));
        RecordTable records;
        QVERIFY(records.Open(dir.filePath(QStringLiteral("qavex.mdb"))));
        // All or nothing: not even the lines read before the signal may remain.
        QCOMPARE(records.ReadRows(Tables::Bookmarks, {QStringLiteral("count(*)")}, {}).value(0).value(0),
                 QStringLiteral("0"));
    }

    // Whatever the window waits for beside it, SIGTERM ends qavex with status 0 and nothing changed:
    // a server that never answers (at start), the reader of a Windows database (at start), the
    // Secret Service.
    void terminationSignalDuringAWait_data()
    {
        QTest::addColumn<QByteArray>("wait");
        QTest::newRow("server") << QByteArray("server");
        QTest::newRow("Windows database") << QByteArray("legacy");
        QTest::newRow("Secret Service") << QByteArray("keyring");
    }

    // Each branch sets up something that does not answer, starts the child and waits for a sign
    // that it has turned to it. The signal is then the same for all three.
    void terminationSignalDuringAWait()
    {
        QFETCH(QByteArray, wait);
        QTemporaryDir dir;
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The name the collection's own database would have. In the server case it must not
        // appear, in the Windows case it is the file to be kept.
        const QString legacy = dir.filePath(QStringLiteral("qavex.mdb"));
        const QString started = dir.filePath(QStringLiteral("reader-started"));
        SilentServer silent;
        // Declared out here so that the service stays frozen until the test ends, past the signal.
        std::optional<FrozenKeyring> frozen;
        if (wait == "server") {
            QFile settings(dir.filePath(QStringLiteral("qavex.ini")));
            QVERIFY(settings.open(QIODevice::WriteOnly));
            // Settings that send the program to the test's own server on this machine, at the port
            // it was given.
            settings.write(
                QStringLiteral("[数据库]\n位置=PostgreSQL 服务器\n主机=127.0.0.1\n端口=%1\n数据库名=qavex\n"
                               "用户名=qavex\n")
                    .arg(silent.serverPort())
                    .toUtf8());
            settings.close();
            process.start(InstallInto(dir), {});
            // The connection counts whether it is still waiting or has already been taken and
            // become a child of the server.
            QTRY_VERIFY_WITH_TIMEOUT(
                silent.hasPendingConnections() || !silent.findChildren<QTcpSocket*>().isEmpty(), 20000);
        } else if (wait == "legacy") {
            const QString fixture = QStringLiteral(QAVEX_SHARED_DIR "/fixtures/legacy/qavex.mdb");
            QAVEX_REQUIRE(QFile::exists(fixture), fixture);
            QVERIFY(QFile::copy(fixture, legacy));
            const QString reader = dir.filePath(QStringLiteral("slow-reader.sh"));
            QFile script(reader);
            QVERIFY(script.open(QIODevice::WriteOnly));
            // The script writes its process number to a file as the sign that it runs, and then
            // becomes a 30-second sleep, longer than the 20 seconds the program has to end.
            script.write(QStringLiteral("#!/bin/sh\necho $$ > '%1'\nexec sleep 30\n").arg(started).toUtf8());
            script.close();
            // The shell must read the script as well as have it executed, so both rights are
            // needed.
            QFile::setPermissions(reader, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            environment.insert(QStringLiteral("QAVEX_JET_READER"), reader);
            process.setProcessEnvironment(environment);
            process.start(InstallInto(dir), {});
            // Waits for content and not just for the file, because the shell creates it before
            // echo writes to it.
            QTRY_VERIFY_WITH_TIMEOUT(!FileBytes(started).isEmpty(), 20000);
        } else {
            frozen.emplace();
            QAVEX_REQUIRE(frozen->Frozen(), QStringLiteral("no Secret Service on the session bus"));
            process.start(QCoreApplication::applicationFilePath(),
                          {QString::fromLatin1(MomentArgument), QString::fromLatin1(wait), dir.path()});
            QVERIFY(process.waitForReadyRead(20000));
        }
        QVERIFY(process.waitForStarted());
        // Lets the child settle into its wait, since the signs above come at its very beginning.
        QTest::qWait(300);
        EndsInOrder(process, SIGTERM);
        // A server that did not answer must not lead to a local database being created instead.
        if (wait == "server")
            QVERIFY(!QFile::exists(legacy));
        // The interrupted conversion has left the old database as it was, compared byte by byte
        // with the fixture.
        if (wait == "legacy")
            QCOMPARE(FileBytes(legacy),
                     FileBytes(QStringLiteral(QAVEX_SHARED_DIR "/fixtures/legacy/qavex.mdb")));
    }

    // The real program, with a message at start (a foreign database file): the signal is taken
    // already, and the file is kept.
    void terminationSignalDuringTheStartMessage()
    {
        QTemporaryDir dir;
        const QString program = InstallInto(dir);
        QFile file(dir.filePath(QStringLiteral("qavex.mdb")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("\x00\x01\x00\x00Standard Jet DB", 19);
        file.close();
        QProcess process;
        process.start(program, {});
        QVERIFY(process.waitForStarted());
        // The installed program gives no sign when its message is on screen, so a fixed time has
        // to do.
        QTest::qWait(1500);
        EndsInOrder(process, SIGTERM);
        QCOMPARE(QFileInfo(file.fileName()).size(), 19);
    }

    void terminationSignalClosesTheWindow()
    {
        QFETCH(int, signal);
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("qavex"));
        QVERIFY(QFile::copy(Program(), program));
        QVERIFY(QFile::copy(
            QDir(qEnvironmentVariable("QAVEX_TEST_BINARY_DIR")).filePath(QStringLiteral("corvl.qrt")),
            dir.filePath(QStringLiteral("corvl.qrt"))));

        QProcess process;
        process.start(program, {});
        QVERIFY(process.waitForStarted());
        // The settings file is the sign that the start has got far enough to have written its
        // first files.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath(QStringLiteral("qavex.ini"))), 20000);
        QTest::qWait(300);
        EndsInOrder(process, signal);
        // The window's closing stored the selected category: "显示全部", after the default bookmark's.
        QCOMPARE(StoredCategory(dir), QStringLiteral("1"));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("qavex.mdb"))));
    }
};

// Written out instead of using QTest's macro because this executable is also its own child
// process. The marker is looked for first: RunMoment makes its own QApplication, and a process may
// have only one.
int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], MomentArgument) == 0)
        return RunMoment(argc, argv);
    QApplication app(argc, argv);
    StartUpTest test;
    // QTest's macro would have set this; it tells QTest where the test's source directory is.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "StartUpTest.moc"
