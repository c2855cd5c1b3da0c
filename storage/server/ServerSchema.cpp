/*
 * Opens a collection on a server and makes its schema complete. OpenAt connects, then either
 * creates the tables in one transaction or adds the secret's column to an existing collection, and
 * lets SiteColumn do its part in both cases; the first step that fails closes the connection.
 * ChosenServer supplies the address from the settings and the password from the keyring, and
 * OpenChosen joins the two.
 */
#include "ServerSchema.h"

#include "IniFile.h"
#include "RecordTable.h"
#include "SearchIndex.h"
#include "SettingsKeys.h"
#include "SiteColumn.h"
#include "StorageNames.h"
#include "SystemKeyring.h"

namespace {

// Names 名称 and 地址 give "名称 text,地址 text".
QString TextColumns(const QStringList& names)
{
    QStringList columns;
    for (const QString& name : names)
        columns.append(name + QStringLiteral(" text"));
    return columns.join(u',');
}

// The trigger function every change of 网址 and 分类 runs once per statement.
const QString NotifyFunction =
    QStringLiteral("create or replace function qavex_notify() returns trigger language plpgsql as "
                   "$$ begin perform pg_notify('qavex_changes', TG_TABLE_NAME); return null; end $$");

} // namespace

namespace ServerSchema {

// True only when all three tables are there. With one or two, or after a failed read, OpenAt goes
// on to Create, whose plain "create table" fails on a table that exists and so changes nothing.
bool Exists(RecordTable& records)
{
    // One question rather than one per table: each is a trip to the server.
    const QList<QStringList> count =
        records.ReadRows(QStringLiteral("pg_catalog.pg_tables"), {QStringLiteral("count(*)")},
                         QStringLiteral("schemaname = current_schema() and tablename in (?, ?, ?)"),
                         {Tables::Bookmarks, Tables::Categories, Tables::History});
    return count.size() == 1 && count[0][0] == u'3';
}

// Counts tables, views, materialized views, partitioned and foreign tables, but not sequences or
// indexes. A failed read counts as not empty.
bool IsEmpty(RecordTable& records)
{
    const QList<QStringList> count = records.ReadRows(
        QStringLiteral("pg_catalog.pg_class c join pg_catalog.pg_namespace n on n.oid = c.relnamespace"),
        {QStringLiteral("count(*)")},
        QStringLiteral("n.nspname = current_schema() and c.relkind in ('r', 'v', 'm', 'p', 'f')"));
    return count.size() == 1 && count[0][0] == u'0';
}

// Needs a transaction around it, as Create provides, since a refused statement leaves the earlier
// ones done.
bool CreateTables(RecordTable& records)
{
    using namespace Columns;
    const QString id = records.IdColumnDefinition() + u',';
    // The order matters: the extension comes before the indexes that use gin_trgm_ops, tables
    // before their indexes, and the function before its triggers. PostgreSQL uses an index on an
    // expression only for queries with the same expression, so a change to AsciiFolded would leave
    // the trigram indexes of existing collections unused.
    const QStringList statements = {
        // Trusted since PostgreSQL 13: the database's owner may add it.
        QStringLiteral("create extension if not exists pg_trgm"),
        QStringLiteral("create table %1 (%2)").arg(Tables::History, id + TextColumns({Address})),
        QStringLiteral("create table %1 (%2)")
            .arg(Tables::Bookmarks,
                 id + TextColumns({Name, Address, Category, Remark, Account, Password, AccountId, PasswordId,
                                   IdType, ButtonId, ButtonIdType, ControlType, OtpSecret, Site})),
        QStringLiteral("create table %1 (%2)").arg(Tables::Categories, id + TextColumns({CategoryName})),
        // Two machines adding the same address, or the same new category, at once store it once.
        QStringLiteral("create unique index 网址_地址 on 网址(地址)"),
        QStringLiteral("create unique index 分类_分类名 on 分类(分类名)"),
        QStringLiteral("create index 网址_分类 on 网址(分类)"),
        QStringLiteral("create index 网址_站点 on 网址(站点)"),
        QStringLiteral("create index 历史地址_地址 on 历史地址(地址)"),
        QStringLiteral("create index 网址_名称_三元 on 网址 using gin (%1 gin_trgm_ops)")
            .arg(SearchIndex::AsciiFolded(Name)),
        QStringLiteral("create index 网址_地址_三元 on 网址 using gin (%1 gin_trgm_ops)")
            .arg(SearchIndex::AsciiFolded(Address)),
        NotifyFunction,
        QStringLiteral("create trigger 网址_通知 after insert or update or delete or truncate on 网址 "
                       "for each statement execute function qavex_notify()"),
        QStringLiteral("create trigger 分类_通知 after insert or update or delete or truncate on 分类 "
                       "for each statement execute function qavex_notify()"),
    };
    for (const QString& statement : statements) {
        if (!records.RunSchemaStatement(statement))
            return false;
    }
    return true;
}

bool Create(RecordTable& records)
{
    if (!records.BeginTransaction())
        return false;
    if (CreateTables(records) && records.Commit())
        return true;
    // Reached after a refused statement and after a failed commit alike.
    records.Rollback();
    return false;
}

QString KeyringItem(const ServerAddress& server)
{
    // The item's name holds user, host, port and database, so a change to any of them looks for
    // another password.
    return QStringLiteral("server-") + server.Label();
}

ServerAddress ChosenServer(const IniFile& settings, bool* cancelled)
{
    ServerAddress server = ReadServerAddress(settings);
    // `cancelled` is written only when the keyring is asked, so the caller must set it beforehand.
    // Without a good answer the address is still returned, with an empty password.
    if (settings.Read(Settings::ServerPasswordInKeyring) == Settings::TrueText) {
        const SystemKeyring::Answer answer = SystemKeyring().Read(KeyringItem(server));
        if (answer.ok)
            server.password = QString::fromUtf8(answer.data);
        if (cancelled)
            *cancelled = answer.cancelled;
    }
    return server;
}

// A collection an older qavex made has no place for an authenticator secret yet.
bool AddMissingColumns(RecordTable& records)
{
    // Looking first spares the usual opening an "alter table", which would lock 网址. "if not
    // exists" covers another machine adding the column in between.
    return records.HasColumns(Tables::Bookmarks, {Columns::OtpSecret}) ||
           records.RunSchemaStatement(
               QStringLiteral("alter table 网址 add column if not exists 动态验证码密钥 text"));
}

bool OpenAt(RecordTable& records, ServerAddress server)
{
    // A new collection needs no AddMissingColumns, as CreateTables already includes the secret's
    // column.
    const bool opened = records.OpenServer(server) &&
                        (Exists(records) ? AddMissingColumns(records) : Create(records)) &&
                        SiteColumn::Keep(records);
    server.password.fill(u'\0');
    if (!opened)
        records.Close(); // the reason stays in LastError()
    return opened;
}

bool OpenChosen(RecordTable& records, const IniFile& settings)
{
    // No `cancelled` is passed, so after a cancelled keyring request the opening is still tried,
    // without a password from there.
    return OpenAt(records, ChosenServer(settings));
}

} // namespace ServerSchema
