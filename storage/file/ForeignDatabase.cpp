/*
 * Reads an SQLite file through a private, read-only copy, within limits on size, rows and time.
 * The constructor copies the file and its write-ahead journal, folds the journal in and opens the
 * result; ForEachRow then runs one statement at a time and hands its rows to a callback, and
 * HasTable is built on it. Progress can stop a statement midway, on the cancel flag or the
 * deadline ForEachRow sets. m_refusal holds why the opening or the latest statement failed.
 */
#include "ForeignDatabase.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <sqlite3.h>

namespace {

// How often, in virtual-machine steps, a running statement looks at the clock and the cancel flag.
constexpr int ProgressSteps = 10000;
// No value of a bookmark's is anywhere near this; a hostile file's may be.
constexpr int LongestValueBytes = 1 << 20;

qint64 Now()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

ForeignDatabase::ForeignDatabase(const QString& path, const std::atomic<bool>* cancelled, Limits limits)
    : m_cancelled(cancelled), m_limits(limits)
{
    // A pipe or a device would be read without end, the journal's as much as the database's.
    const QFileInfo info(path);
    const QFileInfo journal(path + QStringLiteral("-wal"));
    // Each stage sets the refusal it would end with before it tests, so a plain return leaves the
    // right reason behind.
    m_refusal = Refusal::NotAFile;
    if (!info.isFile() || (journal.exists() && !journal.isFile()))
        return;
    m_refusal = Refusal::TooLarge;
    if (info.size() > m_limits.fileBytes || journal.size() > m_limits.fileBytes)
        return;
    m_refusal = Refusal::Unreadable;
    QTemporaryDir copy;
    // The copy has to outlive this local object; the destructor removes the directory by
    // m_copyDirectory.
    copy.setAutoRemove(false);
    if (!copy.isValid())
        return;
    m_copyDirectory = copy.path();
    const QString copied = copy.filePath(QStringLiteral("copy.sqlite"));
    if (!QFile::copy(path, copied))
        return;
    // Its owner's recent changes are in the journal: folded into the copy before it is frozen.
    if (QFile::copy(path + QStringLiteral("-wal"), copied + QStringLiteral("-wal"))) {
        sqlite3* folding = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(copied).constData(), &folding, SQLITE_OPEN_READWRITE,
                            nullptr) == SQLITE_OK) {
            sqlite3_db_config(folding, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
            sqlite3_wal_checkpoint_v2(folding, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        }
        sqlite3_close_v2(folding);
    }
    QUrl uri = QUrl::fromLocalFile(copied);
    // An immutable file is read without locks and without looking at a journal, so changes still
    // in the journal would be missing.
    uri.setQuery(QStringLiteral("mode=ro&immutable=1"));
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(uri.toEncoded().constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) !=
        SQLITE_OK) {
        // A failed open can still hand back a handle that must be closed.
        sqlite3_close_v2(db);
        return;
    }
    m_db = db;
    m_refusal = Refusal::None;
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // A longer value makes the step fail with SQLITE_TOOBIG, which ForEachRow reports as TooLarge.
    sqlite3_limit(m_db, SQLITE_LIMIT_LENGTH, LongestValueBytes);
    sqlite3_exec(m_db, "pragma query_only = on; pragma temp_store = memory", nullptr, nullptr, nullptr);
    sqlite3_progress_handler(m_db, ProgressSteps, &ForeignDatabase::Progress, this);
}

ForeignDatabase::~ForeignDatabase()
{
    sqlite3_close_v2(m_db);
    if (!m_copyDirectory.isEmpty())
        QDir(m_copyDirectory).removeRecursively();
}

int ForeignDatabase::Progress(void* self)
{
    const auto* database = static_cast<ForeignDatabase*>(self);
    return (database->m_cancelled && database->m_cancelled->load()) || Now() > database->m_deadline ? 1 : 0;
}

bool ForeignDatabase::HasTable(const QString& table, const QStringList& columns)
{
    bool ordinary = false;
    ForEachRow(QStringLiteral("select type, sql from sqlite_schema where name = '%1'").arg(table),
               [&](const QStringList& row) {
                   // Views and virtual tables do not count. A name not found gives no row, and
                   // ordinary stays false.
                   ordinary =
                       row[0] == QStringLiteral("table") &&
                       !row[1].trimmed().startsWith(QStringLiteral("create virtual"), Qt::CaseInsensitive);
               });
    if (!ordinary)
        return false;
    QStringList present;
    ForEachRow(QStringLiteral("select name from pragma_table_info('%1')").arg(table),
               [&](const QStringList& row) { present.append(row[0]); });
    for (const QString& column : columns) {
        if (!present.contains(column, Qt::CaseInsensitive))
            return false;
    }
    return true;
}

bool ForeignDatabase::ForEachRow(const QString& statement,
                                 const std::function<void(const QStringList&)>& each)
{
    if (!m_db)
        return false;
    m_deadline = Now() + m_limits.timeMs;
    sqlite3_stmt* query = nullptr;
    const QByteArray text = statement.toUtf8();
    // Stands for the failures not told apart below, a statement cancelled before its deadline
    // among them.
    m_refusal = Refusal::Unreadable;
    if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &query, nullptr) != SQLITE_OK) {
        sqlite3_finalize(query);
        return false;
    }
    const int columns = sqlite3_column_count(query);
    qint64 rows = 0;
    int step = SQLITE_ROW;
    QStringList row;
    while ((step = sqlite3_step(query)) == SQLITE_ROW) {
        // With a limit of 3, the fourth row ends the loop before it reaches the callback. step is
        // still SQLITE_ROW then, so TooLarge survives the checks below and the result is false.
        if (++rows > m_limits.rows) {
            m_refusal = Refusal::TooLarge;
            break;
        }
        row.clear();
        for (int column = 0; column < columns; ++column) {
            // The text is asked for first: that converts the value to UTF-8, and the byte count
            // then fits it. NULL becomes a null QString.
            const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(query, column));
            row.append(value ? QString::fromUtf8(value, sqlite3_column_bytes(query, column)) : QString());
        }
        each(row);
    }
    sqlite3_finalize(query);
    if (step == SQLITE_INTERRUPT && Now() > m_deadline)
        m_refusal = Refusal::TooSlow;
    else if (step == SQLITE_TOOBIG)
        m_refusal = Refusal::TooLarge;
    else if (step == SQLITE_DONE)
        m_refusal = Refusal::None;
    // On false, the callback may already have had some rows.
    return step == SQLITE_DONE;
}
