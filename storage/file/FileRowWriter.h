#pragma once

#include "RecordStore.h"

#include <QString>

#include <sqlite3.h>

class FileStore;

// Rows written straight through SQLite, by statements prepared once: QtSql's binding costs as
// much as the insert itself. The file holds UTF-16 text: a QString is bound as it is, without a
// conversion either side.
class FileRowWriter : public RowWriter {
public:
    FileRowWriter(FileStore& store, const QString& insert, const QString& insertUnlessStored, int columns);
    ~FileRowWriter() override;
    FileRowWriter(const FileRowWriter&) = delete;
    FileRowWriter& operator=(const FileRowWriter&) = delete;

    Outcome Add(const QString* values, bool surelyNew) override;
    qint64 LastId() const override { return m_lastId; }

private:
    sqlite3_stmt* Prepare(const QString& statement);

    FileStore& m_store;
    sqlite3* m_connection;
    sqlite3_stmt* m_insert = nullptr;
    sqlite3_stmt* m_insertUnlessStored = nullptr;
    int m_columns;
    qint64 m_lastId = 0;
};
