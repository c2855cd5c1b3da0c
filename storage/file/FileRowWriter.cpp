/*
 * Inserts rows into one table straight through SQLite, on the connection the store already holds,
 * so they belong to the store's transaction. Add picks one of two prepared inserts for each row: a
 * plain one, or one that skips a value already stored. Before a large load SetIndexesAside can
 * drop the table's indexes; Add then inserts without looking and notes the row keys that still
 * need the check. Finish has to follow the last Add: it makes the indexes again and deletes the
 * noted rows that repeat an earlier one.
 */
#include "FileRowWriter.h"

#include "FileStore.h"
#include "SqliteStatement.h"

#include <algorithm>

FileRowWriter::FileRowWriter(FileStore& store, const QString& insert, const QString& insertUnlessStored,
                             int columns, const QString& table, const QString& uniqueColumn)
    : m_store(store), m_connection(SqliteOf(store.m_db)), m_columns(columns), m_table(table),
      m_uniqueColumn(uniqueColumn)
{
    m_insert = Prepare(insert);
    m_insertUnlessStored = insertUnlessStored.isEmpty() ? nullptr : Prepare(insertUnlessStored);
    // Rows of a file come in no order of the address index: with a cache twice the usual size
    // it stays in memory longer, and a million rows cost a tenth of the disk reads and writes.
    if (m_connection)
        sqlite3_exec(m_connection, "pragma cache_size = -65536", nullptr, nullptr, nullptr);
}

FileRowWriter::~FileRowWriter()
{
    // Back to the size FileStore::Open sets; a negative value counts KiB, so 64 MiB becomes 32
    // MiB.
    if (m_connection)
        sqlite3_exec(m_connection, "pragma cache_size = -32768", nullptr, nullptr, nullptr);
    sqlite3_finalize(m_insert);
    sqlite3_finalize(m_insertUnlessStored);
}

RowWriter::Outcome FileRowWriter::Add(const QString* values, bool surelyNew)
{
    const bool look = !surelyNew && m_insertUnlessStored;
    // With the indexes aside, looking for each value could scan the whole table, so the row goes
    // in plainly and RemoveRepeats looks later.
    sqlite3_stmt* query = look && !m_aside ? m_insertUnlessStored : m_insert;
    if (!query || !m_store.m_open)
        return Refused;
    // SQLite counts parameters from 1 and lengths in bytes: three UTF-16 units are 6. A null
    // QString is bound as empty text, since a null pointer would store NULL. SQLITE_STATIC makes
    // no copy, so the values must stay put until the bindings are cleared below.
    for (int i = 0; i < m_columns; ++i)
        sqlite3_bind_text16(query, i + 1,
                            values[i].isNull() ? static_cast<const void*>(u"") : values[i].utf16(),
                            int(values[i].size() * 2), SQLITE_STATIC);
    const int result = sqlite3_step(query);
    sqlite3_reset(query);
    sqlite3_clear_bindings(query);
    if (result != SQLITE_DONE) {
        m_store.NoteReason(QString::fromUtf8(sqlite3_errmsg(m_connection)), false);
        return Refused;
    }
    // The insert ran, but its "not exists" condition kept the row out; m_lastId still names the
    // row added before.
    if (sqlite3_changes(m_connection) == 0)
        return Repeated;
    m_lastId = sqlite3_last_insert_rowid(m_connection);
    if (look && m_aside)
        m_toCheck.push_back(m_lastId);
    return Added;
}

bool FileRowWriter::SetIndexesAside()
{
    // Only inside a transaction: a rollback then brings the dropped indexes back.
    if (m_aside || !m_connection || m_uniqueColumn.isEmpty() || !m_store.m_inTransaction)
        return false;
    // Indexes SQLite makes itself for a constraint have no sql text and cannot be dropped, so they
    // are passed over.
    sqlite3_stmt* indexes = Prepare(QStringLiteral(
        "select name, sql from sqlite_master where type = 'index' and tbl_name = ?1 and sql is not null"));
    if (!indexes)
        return false;
    sqlite3_bind_text16(indexes, 1, m_table.utf16(), int(m_table.size() * 2), SQLITE_STATIC);
    // The names are gathered first because SQLite refuses to drop an index while a select is still
    // running.
    QStringList names;
    while (sqlite3_step(indexes) == SQLITE_ROW) {
        names.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(indexes, 0))));
        m_asideIndexes.append(
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(indexes, 1))));
    }
    sqlite3_finalize(indexes);
    // Nothing to gain without indexes; a unique one would refuse, when made again, the repeats
    // written meanwhile.
    const bool unique = std::any_of(m_asideIndexes.cbegin(), m_asideIndexes.cend(), [](const QString& index) {
        return index.simplified().startsWith(QStringLiteral("create unique"), Qt::CaseInsensitive);
    });
    if (names.isEmpty() || unique) {
        m_asideIndexes.clear();
        return false;
    }
    for (qsizetype i = 0; i < names.size(); ++i) {
        QString quoted = names[i];
        // A quote inside a quoted name is doubled: a"b is dropped as "a""b".
        quoted.replace(u'"', QStringLiteral("\"\""));
        if (!Run(QStringLiteral("drop index \"") + quoted + u'"')) {
            // The ones dropped come back; the writer goes on keeping them.
            for (qsizetype made = 0; made < i; ++made)
                Run(m_asideIndexes[made]);
            m_asideIndexes.clear();
            return false;
        }
    }
    m_aside = true;
    return true;
}

bool FileRowWriter::Finish()
{
    if (!m_aside)
        return true;
    m_aside = false;
    // The sort that makes an index takes as much memory again as the cache: the usual size keeps
    // the two within bounds.
    sqlite3_exec(m_connection, "pragma cache_size = -32768", nullptr, nullptr, nullptr);
    for (const QString& index : std::as_const(m_asideIndexes))
        if (!Run(index))
            return false;
    m_asideIndexes.clear();
    return RemoveRepeats();
}

bool FileRowWriter::RemoveRepeats()
{
    if (m_toCheck.empty())
        return true;
    // Suppose rows 5, 9 and 12 hold the same value, and 9 and 12 were noted. For 9 the query finds
    // 5, so 9 is deleted; for 12 it finds 5 again. The lowest row key stays, since a row goes only
    // when an earlier one matches.
    sqlite3_stmt* earlier =
        Prepare(QStringLiteral("select 1 from ") + m_table + QStringLiteral(" where ") + m_uniqueColumn +
                QStringLiteral(" = (select ") + m_uniqueColumn + QStringLiteral(" from ") + m_table +
                QStringLiteral(" where rowid = ?1) and rowid < ?1 limit 1"));
    sqlite3_stmt* remove =
        Prepare(QStringLiteral("delete from ") + m_table + QStringLiteral(" where rowid = ?1"));
    bool removed = earlier && remove;
    for (size_t i = 0; removed && i < m_toCheck.size(); ++i) {
        sqlite3_bind_int64(earlier, 1, m_toCheck[i]);
        const int found = sqlite3_step(earlier);
        sqlite3_reset(earlier);
        if (found == SQLITE_ROW) {
            sqlite3_bind_int64(remove, 1, m_toCheck[i]);
            removed = sqlite3_step(remove) == SQLITE_DONE;
            sqlite3_reset(remove);
            m_removed.push_back(m_toCheck[i]);
        } else {
            removed = found == SQLITE_DONE;
        }
    }
    if (!removed)
        m_store.NoteReason(QString::fromUtf8(sqlite3_errmsg(m_connection)), false);
    sqlite3_finalize(earlier);
    sqlite3_finalize(remove);
    m_toCheck.clear();
    return removed;
}

bool FileRowWriter::Run(const QString& statement)
{
    if (sqlite3_exec(m_connection, statement.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    m_store.NoteReason(QString::fromUtf8(sqlite3_errmsg(m_connection)), false);
    return false;
}

sqlite3_stmt* FileRowWriter::Prepare(const QString& statement)
{
    const QByteArray text = statement.toUtf8();
    sqlite3_stmt* query = nullptr;
    if (m_connection &&
        sqlite3_prepare_v2(m_connection, text.constData(), int(text.size()), &query, nullptr) != SQLITE_OK) {
        m_store.NoteReason(QString::fromUtf8(sqlite3_errmsg(m_connection)), false);
        sqlite3_finalize(query);
        return nullptr;
    }
    return query;
}
