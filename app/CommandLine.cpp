/*
 * Carries out the program's command-line verbs without opening a window. Run checks the number of
 * arguments, picks the verb and hands its exit status back. Export and Check open the collection
 * through OpenExisting, which creates nothing, while Import first takes the collection's
 * SingleInstance and may prepare the local database. Each verb that reads the collection uses a
 * RecordTable of its own that ends with the call. Complete results go to stdout; reports with
 * entries left out go to stderr with status 1.
 */
#include "CommandLine.h"

#include "FailureExplanation.h"
#include "HostLinkTexts.h"
#include "HostManifests.h"
#include "TerminationSignals.h"

#include "BookmarkTransfer.h"
#include "DatabaseFile.h"
#include "IniFile.h"
#include "RecordTable.h"
#include "ServerSchema.h"
#include "SingleInstance.h"
#include "StorageNames.h"
#include "TransferTexts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextStream>
#include <QUuid>

#include <cstdio>
#include <cstring>

namespace CommandLine {
namespace {

// Usage spells out the same three numbers for the user, so a change here needs one there.
constexpr int Done = 0;
constexpr int Failed = 1;
constexpr int Misused = 2;

// The list is kept by hand: a new verb needs a line here as well as a branch in Run, and a place
// in takesFile when it is followed by a file.
const QString Usage =
    QStringLiteral("用法：qavex [选项]\n"
                   "不带选项时打开 qavex 的窗口。\n"
                   "\n"
                   "  --help           显示本说明\n"
                   "  --version        显示版本\n"
                   "  --export 文件    把全部网址导出到文件（.html 为网页书签文件，其他为“|”分隔的文本）\n"
                   "  --import 文件    从文件导入网址（同上两种格式；已收藏的网址跳过）\n"
                   "  --check          检查 qavex.mdb 是否完好\n"
                   "  --install-browser-host\n"
                   "                   为当前用户安装 qavex 浏览器扩展的连接程序（Chromium 和 Firefox）\n"
                   "\n"
                   "退出状态：0 成功，1 失败，2 参数错误。\n");

// Writes UTF-8 whatever the locale's encoding and adds the last newline itself. The flush keeps
// texts said on stdout and stderr in the order they were said, even when stdout is a pipe and
// would be buffered.
void Say(FILE* stream, const QString& text)
{
    const QByteArray bytes = (text + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

// Returns the status, so that a verb can say what went wrong and leave in a single return
// statement.
int Fail(const QString& text)
{
    Say(stderr, text);
    return Failed;
}

IniFile SettingsOf(const QString& programDirectory)
{
    return IniFile(QDir(programDirectory).filePath(SettingsFileName));
}

// The collection's database as it is; nothing is created or migrated here but by an import.
bool OpenExisting(RecordTable& database, const QString& programDirectory, QString& problem)
{
    // Where the user chose, never the local file in its place.
    if (ServerChosen(SettingsOf(programDirectory))) {
        if (ServerSchema::OpenChosen(database, SettingsOf(programDirectory)))
            return true;
        // LastError speaks of the attempt just made, so it is read before the table is used for
        // anything else.
        problem = FailureExplanation::Server(TransferTexts::CannotReachServer, database.LastError());
        return false;
    }
    const QString path = DatabasePath(programDirectory);
    // Asked before Open, because SQLite by default creates a missing file when it opens one, and a
    // mere export or check would leave an empty database behind.
    if (!QFile::exists(path)) {
        problem = TransferTexts::NoCollection + QDir::toNativeSeparators(path);
        return false;
    }
    // The order matters: the file's kind is settled before Open, and columns can be asked for only
    // once the table is open. An SQLite file of some other program gets as far as the four columns
    // and fails there.
    if (!IsSqliteFile(path) || !database.Open(path) ||
        !database.HasColumns(Tables::Bookmarks,
                             {Columns::Name, Columns::Address, Columns::Category, Columns::Remark})) {
        // Ours perhaps, but held by another program past the wait: not to be called foreign.
        problem = (IsSqliteFile(path) && IsLockedElsewhere(path) ? TransferTexts::DatabaseInUse
                                                                 : TransferTexts::NotOurDatabase) +
                  QDir::toNativeSeparators(path);
        return false;
    }
    return true;
}

int Export(const QString& file, const QString& programDirectory)
{
    RecordTable database;
    QString problem;
    if (!OpenExisting(database, programDirectory, problem))
        return Fail(problem);
    const BookmarkTransfer::Exported exported = BookmarkTransfer::Export(database, file, {}, true);
    // A collection that could not be read and a file that could not be written are told apart
    // here, before any report is made.
    if (exported.failed)
        return Fail(TransferTexts::CannotReadBookmarks);
    if (exported.notWritten)
        return Fail(TransferTexts::CannotWriteFile + QDir::toNativeSeparators(file));
    // For a script a partial export is a failure: missed = 2 sends the report to stderr and
    // returns 1, missed = 0 sends it to stdout and returns 0.
    Say(exported.missed > 0 ? stderr : stdout, BookmarkTransfer::Report(exported));
    return exported.missed > 0 ? Failed : Done;
}

// Takes the collection, opens the input, opens the database, and then lets Store draw lines from
// the reader. The input comes before the database, so a mistyped file name ends the import with no
// database created or migrated.
int Import(const QString& file, const QString& programDirectory)
{
    // Held while the import runs: a window started meanwhile waits its turn rather than write beside it.
    SingleInstance instance(programDirectory);
    // Both conditions are needed to refuse: the hold failed and another instance has it. A hold
    // that failed for some other reason does not stop the import.
    if (!instance.HoldCollection() && instance.HeldElsewhere())
        return Fail(TransferTexts::CollectionInUse);
    QFile input(file);
    // A pipe or a device would be read without end, as the window refuses it.
    if (!QFileInfo(file).isFile() || !input.open(QIODevice::ReadOnly))
        return Fail(TransferTexts::CannotReadFile + QDir::toNativeSeparators(file));

    RecordTable database;
    const IniFile settings = SettingsOf(programDirectory);
    if (ServerChosen(settings)) {
        if (!ServerSchema::OpenChosen(database, settings))
            return Fail(FailureExplanation::Server(TransferTexts::CannotReachServer, database.LastError()));
    } else {
        // Unlike OpenExisting this may create or migrate the local file, so an import also works
        // where there is no collection yet. The three states below stop the import; with the
        // others it goes on to storing.
        const DatabaseState state = PrepareDatabase(database, programDirectory, settings);
        if (state == DatabaseState::NotADatabase || state == DatabaseState::UnreadableLegacy ||
            state == DatabaseState::Failed)
            return Fail(TransferTexts::NotOurDatabase +
                        QDir::toNativeSeparators(DatabasePath(programDirectory)));
    }
    // Read as it is stored: a file of a million lines is never held whole. A termination signal
    // stops it, nothing kept, as closing the window during an import does.
    const TerminationSignals termination;
    // Given to both the reader and Store, so that either can stop at a signal. The two counts
    // passed in are ignored; false means stop.
    const BookmarkTransfer::Progress goOn = [](qint64, qint64) { return !TerminationSignals::Requested(); };
    // Kept until the end of the function, since the report asks it for the lines that were not
    // pages and those skipped, after Store has drawn from it.
    const std::unique_ptr<BookmarkLineSource> lines = BookmarkTransfer::Reader(input, file, goOn);
    const BookmarkTransfer::Result result = BookmarkTransfer::Store(database, *lines, goOn, false);
    if (result.cancelled) {
        Say(stderr, TransferTexts::ImportStopped);
        return Done;
    }
    if (result.unreadable)
        return Fail(TransferTexts::CannotReadFile + QDir::toNativeSeparators(file));
    if (!result.stored) {
        // ConnectionLost and IsOpen are asked only for a server; a local database that refused the
        // rows gets the plain text below.
        if (database.IsServer() && (database.ConnectionLost() || !database.IsOpen()))
            return Fail(
                FailureExplanation::WithDetail(TransferTexts::ImportLostServer, database.LastError()));
        return Fail(TransferTexts::AddFailed);
    }
    // Lines left out are said where a script looks for trouble, and in its status.
    const bool leftOut = result.refused > 0 || result.categoriesRefused > 0 || lines->NotPages() > 0 ||
                         !lines->Skipped().isEmpty();
    // One entry left out is enough: refused = 1 among a thousand lines sends the report to stderr
    // and returns 1.
    Say(leftOut ? stderr : stdout, BookmarkTransfer::Report(result, lines->NotPages(), lines->Skipped()));
    return leftOut ? Failed : Done;
}

// Opens the collection twice: first through OpenExisting, for its explanations of a missing or
// foreign file, then, with that table closed, on a separate connection that runs the integrity
// check.
int Check(const QString& programDirectory)
{
    RecordTable database;
    QString problem;
    if (!OpenExisting(database, programDirectory, problem))
        return Fail(problem);
    database.Close();
    // Read only: a running window may be writing it.
    const QString connection = QUuid::createUuid().toString();
    QStringList findings;
    {
        // The block ends the life of db and query before removeDatabase below, which must not be
        // called while an object still uses the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(DatabasePath(programDirectory));
        // Options count only when set before open().
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery query(db);
            // SQLite answers with the single row "ok" for a sound database, otherwise with a row
            // for each problem found.
            if (query.exec(QStringLiteral("pragma integrity_check"))) {
                while (query.next())
                    findings.append(query.value(0).toString());
            }
        }
    }
    QSqlDatabase::removeDatabase(connection);
    const QString path = QDir::toNativeSeparators(DatabasePath(programDirectory));
    if (findings != QStringList{QStringLiteral("ok")})
        return Fail(TransferTexts::DatabaseDamaged + path + u'\n' + findings.join(u'\n'));
    Say(stdout, TransferTexts::DatabaseSound + path);
    return Done;
}

} // namespace

// Reads the raw arguments, so it needs no application object. An argument beginning with "--"
// counts in any place, known or not: a misspelt --chekc is then answered by Run with the usage
// text instead of a window.
bool AsksForVerb(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--", 2) == 0)
            return true;
    }
    return false;
}

// The host and the extension beside the launcher in a build, or where the package puts them.
int InstallBrowserHost()
{
    // applicationDirPath needs the application object to exist already.
    const QDir here(QCoreApplication::applicationDirPath());
    const QString built = here.filePath(QStringLiteral("qavex-browser-host"));
    const QString installed = here.filePath(QStringLiteral("../lib/qavex/qavex-browser-host"));
    QString host;
    // The build's own host wins when both exist, as the second is looked at only while host is
    // empty. canonicalFilePath resolves ".." and links, so the manifests get an absolute path to
    // the real file.
    for (const QString& candidate : {built, installed})
        if (host.isEmpty() && QFileInfo(candidate).isExecutable())
            host = QFileInfo(candidate).canonicalFilePath();
    if (host.isEmpty())
        return Fail(HostLinkTexts::HostMissing.arg(QDir::cleanPath(built), QDir::cleanPath(installed)));
    const HostManifests::Written written = HostManifests::InstallForUser(host, QDir::homePath());
    if (!written.failed.isEmpty())
        return Fail(HostLinkTexts::CannotWrite + written.failed);
    Say(stdout,
        HostLinkTexts::HostInstalled + QStringLiteral("\n  ") + written.files.join(QStringLiteral("\n  ")));
    // Looked for only after the host's manifests are written: when no extension is found the
    // status is 1, yet the host stays installed.
    const QString builtExtension = here.filePath(QStringLiteral("browser-extension"));
    const QString installedExtension = here.filePath(QStringLiteral("../share/qavex/browser-extension"));
    for (const QString& candidate : {builtExtension, installedExtension}) {
        if (QFileInfo::exists(candidate + QStringLiteral("/manifest.json"))) {
            Say(stdout, HostLinkTexts::ExtensionAt.arg(QFileInfo(candidate).canonicalFilePath()));
            return Done;
        }
    }
    Say(stderr, HostLinkTexts::ExtensionMissing.arg(QDir::cleanPath(installedExtension)));
    return Failed;
}

// The arguments come without the program's name, so the verb is the first. value(0) gives an empty
// string for an empty list, where an index would be out of range.
int Run(const QStringList& arguments, const QString& programDirectory)
{
    const QString verb = arguments.value(0);
    const bool takesFile = verb == QStringLiteral("--export") || verb == QStringLiteral("--import");
    // One test of the count serves every verb: --export with a file has size 2 and passes,
    // --export alone or --check with an extra word ends here. The size is compared first, so
    // arguments[1] is read only when it exists.
    if (arguments.size() != (takesFile ? 2 : 1) || (takesFile && arguments[1].isEmpty())) {
        Say(stderr,
            (verb.isEmpty() ? QString() : TransferTexts::WrongArguments + arguments.join(u' ') + u'\n') +
                Usage);
        return Misused;
    }
    if (verb == QStringLiteral("--help")) {
        Say(stdout, Usage);
        return Done;
    }
    if (verb == QStringLiteral("--version")) {
        // QAVEX_VERSION must be defined as a string literal, since it is joined to the one before
        // it at compile time.
        Say(stdout, QStringLiteral("qavex " QAVEX_VERSION));
        return Done;
    }
    if (verb == QStringLiteral("--export"))
        return Export(arguments[1], programDirectory);
    if (verb == QStringLiteral("--import"))
        return Import(arguments[1], programDirectory);
    if (verb == QStringLiteral("--check"))
        return Check(programDirectory);
    if (verb == QStringLiteral("--install-browser-host"))
        return InstallBrowserHost();
    // Reached by a single unknown word, which has the right count but matches no verb.
    Say(stderr, TransferTexts::WrongArguments + arguments.join(u' ') + u'\n' + Usage);
    return Misused;
}

} // namespace CommandLine
