#include "FileRowWriter.h"

#include "FileStore.h"
#include "SqliteStatement.h"

FileRowWriter::FileRowWriter(FileStore& store, const QString& insert, const QString& insertUnlessStored,
                             int columns)
    : m_store(store), m_connection(SqliteOf(store.m_db)), m_columns(columns)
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
    if (m_connection)
        sqlite3_exec(m_connection, "pragma cache_size = -32768", nullptr, nullptr, nullptr);
    sqlite3_finalize(m_insert);
    sqlite3_finalize(m_insertUnlessStored);
}

RowWriter::Outcome FileRowWriter::Add(const QString* values, bool surelyNew)
{
    sqlite3_stmt* query = surelyNew || !m_insertUnlessStored ? m_insert : m_insertUnlessStored;
    if (!query || !m_store.m_open)
        return Refused;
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
    if (sqlite3_changes(m_connection) == 0)
        return Repeated;
    m_lastId = sqlite3_last_insert_rowid(m_connection);
    return Added;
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
