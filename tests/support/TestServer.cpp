/*
 * Gives each test a database of its own on the PostgreSQL server named by environment variables. A
 * test asks Missing() first; NewDatabase() then creates a database over an admin connection, and
 * NewCollection() adds the schema to such a database. A setup step that fails ends the test
 * program through qFatal, so callers have no error to check.
 */
#include "TestServer.h"

#include "RecordTable.h"
#include "ServerSchema.h"
#include "StorageNames.h"

#include <QTest>

#include <atomic>

namespace {

ServerAddress FromEnvironment(const QString& database)
{
    ServerAddress server;
    server.host = qEnvironmentVariable("PGHOST");
    // An unset or unreadable PGPORT gives 0 here, one reason to ask Missing() first.
    server.port = qEnvironmentVariableIntValue("PGPORT");
    server.user = qEnvironmentVariable("PGUSER");
    server.database = database;
    // The password is libpq's own PGPASSWORD, as a user's ~/.pgpass would be.
    return server;
}

} // namespace

namespace TestServer {

QString Missing()
{
    if (qEnvironmentVariableIsSet("QAVEX_POSTGRES_MISSING"))
        return QStringLiteral("PostgreSQL is not installed: ") +
               qEnvironmentVariable("QAVEX_POSTGRES_MISSING");
    if (!qEnvironmentVariableIsSet("PGPORT"))
        return QStringLiteral("no PostgreSQL cluster: run the test through tests/support/with_postgres.sh");
    return {};
}

ServerAddress NewDatabase()
{
    // The process ID keeps test programs running side by side apart, the counter the databases of
    // one program: process 4711 makes qavex_test_4711_1, then qavex_test_4711_2.
    static std::atomic<int> made = 0;
    const QString name =
        QStringLiteral("qavex_test_%1_%2").arg(QCoreApplication::applicationPid()).arg(++made);
    RecordTable admin;
    if (!admin.OpenServer(FromEnvironment(qEnvironmentVariable("PGDATABASE"))) ||
        !admin.RunSchemaStatement(QStringLiteral("create database ") + name))
        qFatal("cannot make database %s: %s", qPrintable(name), qPrintable(admin.LastError()));
    return FromEnvironment(name);
}

ServerAddress NewCollection()
{
    const ServerAddress server = NewDatabase();
    RecordTable records;
    if (!records.OpenServer(server) || !ServerSchema::Create(records))
        qFatal("cannot make a collection on %s: %s", qPrintable(server.Label()),
               qPrintable(records.LastError()));
    return server;
}

qint64 BackendOf(RecordTable& collection)
{
    // max() folds all rows into one and is null for an empty table, which ends up as 0.
    return collection.ReadRows(Tables::Bookmarks, {QStringLiteral("max(pg_backend_pid())")}, {})
        .value(0)
        .value(0)
        .toLongLong();
}

void DropConnections(const ServerAddress& server)
{
    // The admin connection leaves out its own process, so this also works when `server` names the
    // PGDATABASE database itself.
    RecordTable admin;
    if (!admin.OpenServer(FromEnvironment(qEnvironmentVariable("PGDATABASE"))))
        qFatal("cannot reach the server: %s", qPrintable(admin.LastError()));
    // The database name is ours, made of letters, digits and underscores.
    admin.RunSchemaStatement(QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity where "
                                            "datname = '%1' and pid <> pg_backend_pid()")
                                 .arg(server.database));
}

} // namespace TestServer
