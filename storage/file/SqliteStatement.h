#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <sqlite3.h>

// The SQLite connection under a QtSql one; null when there is none.
sqlite3* SqliteOf(const QSqlDatabase& db);

// A statement prepared straight on SQLite, its arguments bound; finalized when it goes.
class DirectStatement {
public:
    DirectStatement(const QSqlDatabase& db, const QString& statement, const QVariantList& args)
        : DirectStatement(SqliteOf(db), statement, args)
    {
    }
    DirectStatement(sqlite3* connection, const QString& statement, const QVariantList& args)
    {
        m_connection = connection;
        const QByteArray text = statement.toUtf8();
        if (!connection || sqlite3_prepare_v2(connection, text.constData(), int(text.size()), &m_query,
                                              nullptr) != SQLITE_OK)
            return;
        // SQLite numbers parameters from 1, so args[0] is bound to parameter 1.
        for (int i = 0; i < args.size(); ++i) {
            const QVariant& arg = args[i];
            if (arg.typeId() == QMetaType::LongLong || arg.typeId() == QMetaType::Int) {
                sqlite3_bind_int64(m_query, i + 1, arg.toLongLong());
            } else {
                const QByteArray value = arg.toString().toUtf8();
                // SQLITE_TRANSIENT makes SQLite copy the bytes, because `value` is gone at the end
                // of this block, before the first step.
                sqlite3_bind_text(m_query, i + 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
            }
        }
        m_ready = true;
    }
    ~DirectStatement() { sqlite3_finalize(m_query); }
    DirectStatement(const DirectStatement&) = delete;
    DirectStatement& operator=(const DirectStatement&) = delete;

    bool Next()
    {
        m_last = m_ready ? sqlite3_step(m_query) : SQLITE_ERROR;
        return m_last == SQLITE_ROW;
    }
    // After the last Next: every row was read, rather than a failure ending the reading.
    bool Finished() const { return m_last == SQLITE_DONE; }
    QString Error() const
    {
        return m_connection ? QString::fromUtf8(sqlite3_errmsg(m_connection))
                            : QStringLiteral("no connection");
    }
    qint64 Number(int column) const { return sqlite3_column_int64(m_query, column); }
    // Valid until the next step; the file's own UTF-16 needs no conversion.
    QStringView Chars(int column) const
    {
        const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(m_query, column));
        return text ? QStringView(text, sqlite3_column_bytes16(m_query, column) / 2) : QStringView(u"");
    }
    QString Text(int column) const
    {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_query, column));
        return text ? QString::fromUtf8(text, sqlite3_column_bytes(m_query, column)) : QStringLiteral("");
    }

private:
    sqlite3* m_connection = nullptr;
    sqlite3_stmt* m_query = nullptr;
    bool m_ready = false;
    int m_last = SQLITE_OK;
};
