#pragma once

#include "RecordStore.h"

#include <QString>
#include <QStringList>

#include <vector>

#include <sqlite3.h>

class FileStore;

// Rows written straight through SQLite, by statements prepared once: QtSql's binding costs as
// much as the insert itself. The file holds UTF-16 text: a QString is bound as it is, without a
// conversion either side.
class FileRowWriter : public RowWriter {
public:
    // `table` and `uniqueColumn` name what SetIndexesAside sets aside and Finish checks.
    FileRowWriter(FileStore& store, const QString& insert, const QString& insertUnlessStored, int columns,
                  const QString& table, const QString& uniqueColumn);
    ~FileRowWriter() override;
    FileRowWriter(const FileRowWriter&) = delete;
    FileRowWriter& operator=(const FileRowWriter&) = delete;

    Outcome Add(const QString* values, bool surelyNew) override;
    qint64 LastId() const override { return m_lastId; }
    bool Finish() override;
    bool SetIndexesAside() override;
    const std::vector<qint64>& Removed() const override { return m_removed; }

private:
    sqlite3_stmt* Prepare(const QString& statement);
    bool Run(const QString& statement);
    bool RemoveRepeats();

    FileStore& m_store;
    sqlite3* m_connection;
    sqlite3_stmt* m_insert = nullptr;
    sqlite3_stmt* m_insertUnlessStored = nullptr;
    int m_columns;
    qint64 m_lastId = 0;

    QString m_table;
    QString m_uniqueColumn;
    // The statements that make again the indexes set aside.
    QStringList m_asideIndexes;
    bool m_aside = false;
    std::vector<qint64> m_toCheck;
    std::vector<qint64> m_removed;
};
