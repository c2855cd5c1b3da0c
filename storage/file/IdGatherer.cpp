#include "IdGatherer.h"

#include "SqliteStatement.h"

#include <QFile>

#include <sqlite3.h>

std::optional<std::vector<qint64>> GatherIds(sqlite3* connection, bool ownConnection,
                                             const QString& statement, const QVariantList& args,
                                             QString& error)
{
    // On a connection of our own the IDs are gathered by a function of ours inside the statement:
    // handed out a row at a time, a million cost twice as much.
    IdGatherer gatherer;
    const auto gather = [](sqlite3_context* context, int, sqlite3_value** values) {
        static_cast<IdGatherer*>(sqlite3_user_data(context))->Add(sqlite3_value_int64(values[0]));
    };
    const auto end = [](sqlite3_context* context) { sqlite3_result_null(context); };
    const bool gathered =
        ownConnection && sqlite3_create_function_v2(connection, "gather_ids", 1, SQLITE_UTF8, &gatherer,
                                                    nullptr, +gather, +end, nullptr) == SQLITE_OK;
    DirectStatement query(
        connection, gathered ? QStringLiteral("select gather_ids(ID) from (") + statement + u')' : statement,
        args);
    while (query.Next()) {
        if (!gathered)
            gatherer.Add(query.Number(0));
    }
    if (!query.Finished()) {
        error = query.Error();
        return std::nullopt;
    }
    // SQLite reads a whole table's IDs from its smallest index (the categories', a tenth of the
    // table), in that index's order; they come out in the order the rows were stored, as the
    // server gives them.
    return gatherer.Ids();
}

// A connection of its own with SQLite's small default cache: filling the collection's large cache
// with a whole table's index costs more in fresh memory than reading it from the system's cache
// again.
SqliteConnection OpenAside(const QString& path, QString& error)
{
    sqlite3* connection = nullptr;
    const bool opened = sqlite3_open_v2(QFile::encodeName(path).constData(), &connection,
                                        SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    SqliteConnection held(connection, sqlite3_close_v2);
    if (!opened) {
        error = QString::fromUtf8(sqlite3_errmsg(connection));
        return nullptr;
    }
    // Another connection of ours may be committing (清空数据, sites given beside the window): waited
    // for as the window's own connection waits, not taken for an unreadable list.
    sqlite3_busy_timeout(connection, 5000);
    return held;
}
