/*
 * Turns parts of SQL statements (table, fields, condition, bound values) into text and hands them
 * to whichever store is held, an SQLite file or a PostgreSQL server. Opening closes what was
 * there, builds a new store and keeps it even when opening failed. Query parks its cursor in a map
 * under a numeric handle, which the reading, stepping and closing methods look up through Find;
 * ReadColumn, ForEachRow and the ID readers leave that map alone. Writes ask KeepsSites first, so
 * that a site column is filled in beside the caller's own columns.
 */
#include "RecordTable.h"

#include "FileStore.h"
#include "ServerStore.h"
#include "SiteColumn.h"
#include "StorageNames.h"

namespace {

QString FieldsOrAll(const QString& fields)
{
    return fields.isEmpty() ? QStringLiteral("*") : fields;
}

// One mark per value, joined by commas: 3 gives "?,?,?", and 0 gives an empty string.
QString Placeholders(qsizetype count)
{
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i)
        marks.append(QStringLiteral("?"));
    return marks.join(u',');
}

} // namespace

RecordTable::RecordTable() = default;

RecordTable::~RecordTable()
{
    // m_onLost is declared after m_store and so is destroyed before it. Closing in the
    // destructor's body shuts the store down while the callback it may call still exists.
    Close();
}

bool RecordTable::Open(const QString& path, const QString& /*password*/)
{
    Close();
    auto store = std::make_unique<FileStore>();
    m_server = false;
    const bool opened = store->Open(path);
    // Kept whether or not it opened, so LastError can still ask this store why it failed.
    m_store = std::move(store);
    return opened;
}

bool RecordTable::OpenServer(const ServerAddress& server)
{
    Close();
    auto store = std::make_unique<ServerStore>();
    m_server = true;
    m_address = server;
    // The lambda looks up m_onLost when it is called, so a callback registered or replaced after
    // opening is the one told. It holds this, which stays valid because a RecordTable can be
    // neither copied nor moved.
    store->OnConnectionLost([this](const QString& reason) {
        if (m_onLost)
            m_onLost(reason);
    });
    // The settings are remembered in this object because each opening makes a new store; they are
    // handed over before Open so that they already hold while it connects.
    if (m_reconnectOnlyWhenAsked)
        store->ReconnectOnlyWhenAsked();
    store->SetAnswerWaiter(m_answerWaiter);
    const bool opened = store->Open(server);
    m_store = std::move(store);
    return opened;
}

void RecordTable::SetServerAway(const ServerAddress& server, const QString& reason)
{
    Close();
    auto store = std::make_unique<ServerStore>();
    store->SetAway(reason);
    m_server = true;
    m_address = server;
    // Server() still names the server afterwards, but the address it returns has no password.
    m_address.password.clear();
    m_store = std::move(store);
}

// The store object stays after closing, as do m_server and m_address, so IsServer, Server and
// LastError go on answering. Cursors are dropped before the store that made them closes.
void RecordTable::Close()
{
    m_keepsSites.reset();
    ResetRecordSets();
    if (m_store)
        m_store->Close();
}

// m_lastHandle is left as it is, so handles are not reused. If 3 was the last one before a Close,
// the next Query takes 4, and a stale 3 finds nothing instead of another query's rows.
void RecordTable::ResetRecordSets()
{
    m_recordSets.clear();
    m_current = 0;
}

void RecordTable::OnConnectionLost(std::function<void(const QString& reason)> told)
{
    m_onLost = std::move(told);
}

void RecordTable::SetAnswerWaiter(RecordStore::AnswerWaiter waiter)
{
    m_answerWaiter = std::move(waiter);
    if (m_store)
        m_store->SetAnswerWaiter(m_answerWaiter);
}

void RecordTable::ReconnectOnlyWhenAsked()
{
    m_reconnectOnlyWhenAsked = true;
    if (m_store)
        m_store->ReconnectOnlyWhenAsked();
}

bool RecordTable::WatchOtherChanges(QObject* context, std::function<void()> changed)
{
    return IsOpen() && m_store->WatchOtherChanges(context, std::move(changed));
}

QString RecordTable::IdColumnDefinition() const
{
    // With no store yet, the answer is the SQLite form.
    return m_store ? m_store->IdColumnDefinition() : FileStore::RowKeyColumn();
}

bool RecordTable::RunSchemaStatement(const QString& statement)
{
    // The statement may add or remove the site column, so the remembered answer is dropped and the
    // next KeepsSites looks again.
    m_keepsSites.reset();
    return m_store && m_store->RunSchemaStatement(statement);
}

// Each insert and update asks this, so the column lookup is done once and remembered until Close
// or a schema statement clears it.
bool RecordTable::KeepsSites(const QString& table) const
{
    if (table != Tables::Bookmarks)
        return false;
    if (!m_keepsSites)
        m_keepsSites = HasColumns(Tables::Bookmarks, {Columns::Site});
    return *m_keepsSites;
}

bool RecordTable::HasColumns(const QString& table, const QStringList& columns) const
{
    return IsOpen() && m_store->HasColumns(table, columns);
}

bool RecordTable::Insert(const QString& table, const QString& givenColumns, const QVariantList& givenValues)
{
    if (!m_store)
        return false;
    QString columns = givenColumns;
    QVariantList values = givenValues;
    if (KeepsSites(table))
        SiteColumn::AddToInsert(columns, values);
    // The marks are counted after AddToInsert, so they cover the value it may have added as well
    // as the caller's.
    return m_store->Change(QStringLiteral("insert into ") + table + u'(' + columns +
                               QStringLiteral(") values (") + Placeholders(values.size()) + u')' +
                               m_store->InsertEnding(),
                           values, true);
}

std::unique_ptr<RowWriter> RecordTable::Writer(const QString& table, const QStringList& columns, int unique)
{
    if (!m_store)
        return nullptr;
    if (!KeepsSites(table))
        return m_store->Writer(table, columns, unique);
    // `unique` is an index into the caller's columns but is passed along with the widened list, so
    // WriterColumns must leave the columns up to that index in their places.
    return SiteColumn::KeepingWriter(m_store->Writer(table, SiteColumn::WriterColumns(columns), unique),
                                     columns);
}

bool RecordTable::Exists(const QString& table, const QString& fields, const QString& where,
                         const QVariantList& args)
{
    // Handle 0 stops meaning the earlier query's set, though that set stays readable by its own
    // number.
    m_current = 0;
    if (!m_store)
        return false;
    // The condition is always there: a caller's empty condition fails rather than matching every row.
    const auto rows =
        m_store->Select(QStringLiteral("select ") + FieldsOrAll(fields) + QStringLiteral(" from ") + table +
                            QStringLiteral(" where ") + where,
                        args);
    return rows && rows->Valid();
}

bool RecordTable::Update(const QString& table, const QString& givenAssignments, const QString& where,
                         const QVariantList& givenArgs)
{
    if (!m_store)
        return false;
    QString assignments = givenAssignments;
    QVariantList args = givenArgs;
    // Arguments follow the order of the marks: "a=?" with condition "ID=?" takes {x, 7}. A value
    // added for the assignments therefore has to go before the condition's values, not at the end.
    if (KeepsSites(table))
        SiteColumn::AddToUpdate(assignments, args);
    return m_store->Change(QStringLiteral("update ") + table + QStringLiteral(" set ") + assignments +
                               WherePart(where),
                           args, false);
}

RecordSet RecordTable::Query(const QString& table, const QString& fields, const QString& where,
                             const QVariantList& args)
{
    m_current = 0;
    if (!m_store)
        return 0;
    auto rows = m_store->Select(QStringLiteral("select ") + FieldsOrAll(fields) + QStringLiteral(" from ") +
                                    table + m_store->InStoredOrder(table, where, {fields}),
                                args);
    if (!rows)
        return 0;
    // A query without rows still becomes the current set, yet returns 0. If it was given handle 5,
    // a following CloseRecordSet(0) resolves to 5 and frees it.
    const bool hasRows = rows->Valid();
    m_current = ++m_lastHandle;
    m_recordSets[m_current] = std::move(rows);
    return hasRows ? m_current : 0;
}

// Handles start at 1, so when nothing is current the lookup of 0 finds no entry and gives null.
// The map keeps ownership of the cursor.
RecordCursor* RecordTable::Find(RecordSet recordSet) const
{
    const auto it = m_recordSets.find(recordSet == 0 ? m_current : recordSet);
    return it == m_recordSets.end() ? nullptr : it->second.get();
}

void RecordTable::CloseRecordSet(RecordSet recordSet)
{
    const RecordSet target = recordSet == 0 ? m_current : recordSet;
    m_recordSets.erase(target);
    // Closing an older set by its number leaves the current one in place; erasing an unknown
    // handle does nothing.
    if (target == m_current)
        m_current = 0;
}

void RecordTable::MoveNext(RecordSet recordSet)
{
    if (RecordCursor* rows = Find(recordSet))
        rows->Next();
}

QString RecordTable::ReadText(const QString& field, RecordSet recordSet) const
{
    const RecordCursor* rows = Find(recordSet);
    return rows && rows->Valid() ? rows->Text(field) : QStringLiteral("");
}

// A missing set counts as finished, so a loop that runs until this is true ends at once after a
// failed Query.
bool RecordTable::IsAfterLast(RecordSet recordSet) const
{
    const RecordCursor* rows = Find(recordSet);
    return !rows || !rows->Valid();
}

int RecordTable::ReadColumn(QStringList& out, const QString& table, const QString& field,
                            const QString& where, const QVariantList& args)
{
    out.clear();
    if (!m_store)
        return 0;
    // Every column is selected because the field is picked by name from each row. A result of 0
    // stands for a failure as well as for no rows.
    const auto rows = m_store->Select(
        QStringLiteral("select * from ") + table + m_store->InStoredOrder(table, where, {}), args);
    if (!rows)
        return 0;
    for (; rows->Valid(); rows->Next())
        out.append(rows->Text(field));
    return int(out.size());
}

bool RecordTable::ForEachRow(const QString& table, const QStringList& fields, const QString& where,
                             const QVariantList& args, const std::function<bool(const QStringList&)>& each)
{
    return m_store &&
           m_store->ForEachRow(QStringLiteral("select ") + fields.join(u',') + QStringLiteral(" from ") +
                                   table + m_store->InStoredOrder(table, where, fields),
                               args, int(fields.size()), each);
}

bool RecordTable::ForEachRowText(const QString& table, const QStringList& fields, const QString& where,
                                 const QVariantList& args, const RecordStore::TextRow& each)
{
    return m_store &&
           m_store->ForEachRowText(QStringLiteral("select ") + fields.join(u',') + QStringLiteral(" from ") +
                                       table + m_store->InStoredOrder(table, where, fields),
                                   args, int(fields.size()), each);
}

// ForEachRow's result is not passed on: an empty list can mean no rows or a failed read, and a
// read that broke off leaves the rows gathered so far.
QList<QStringList> RecordTable::ReadRows(const QString& table, const QStringList& fields,
                                         const QString& where, const QVariantList& args)
{
    QList<QStringList> rows;
    ForEachRow(table, fields, where, args, [&rows](const QStringList& row) {
        rows.append(row);
        return true;
    });
    return rows;
}

std::optional<std::vector<qint64>> RecordTable::ReadIds(const QString& table, const QString& where,
                                                        const QVariantList& args)
{
    if (!m_store)
        return std::nullopt;
    return m_store->ReadIds(
        QStringLiteral("select ID from ") + table + m_store->InStoredOrder(table, where, {}), args);
}

RecordStore::IdReader RecordTable::IdReaderAside(const QString& table)
{
    if (!m_store)
        return {};
    return m_store->IdReaderAside(
        QStringLiteral("select ID from ") + table + m_store->InStoredOrder(table, {}, {}), {});
}

RecordStore::IdTextReader RecordTable::IdTextsAside(const QString& table, const QString& column)
{
    if (!m_store)
        return {};
    return m_store->IdTextsAside(QStringLiteral("select ID, ") + column + QStringLiteral(" from ") + table +
                                 m_store->InStoredOrder(table, {}, {Columns::Id, column}));
}

// An empty table gives one row holding null, and a failed read gives no row; value(0) supplies an
// empty text where something is missing, and both convert to 0.
qint64 RecordTable::LargestId(const QString& table)
{
    // Read from the end of the table's key, where counting would read all of an index.
    return ReadRows(table, {QStringLiteral("max(ID)")}, {}).value(0).value(0).toLongLong();
}

bool RecordTable::Delete(const QString& table, const QString& where, const QVariantList& args)
{
    // An empty condition makes a failing statement, never a silent "delete everything".
    return m_store &&
           m_store->Change(QStringLiteral("delete from ") + table + QStringLiteral(" where ") + where, args,
                           false);
}

// Emptying a table has its own method because Delete needs a condition.
bool RecordTable::DeleteAll(const QString& table)
{
    return m_store && m_store->Change(QStringLiteral("delete from ") + table, {}, false);
}

// A table that already exists is left with the columns it has, even if `columns` differs.
bool RecordTable::CreateTable(const QString& table, const QString& columns)
{
    return RunSchemaStatement(QStringLiteral("create table if not exists ") + table + u'(' + columns + u')');
}

bool RecordTable::CreateVirtualTable(const QString& table, const QString& module)
{
    return RunSchemaStatement(QStringLiteral("create virtual table if not exists ") + table +
                              QStringLiteral(" using ") + module);
}

// An existing trigger of that name keeps its old body, so a changed one takes effect only after
// DropTrigger.
bool RecordTable::CreateTrigger(const QString& name, const QString& when, const QString& statements)
{
    return RunSchemaStatement(QStringLiteral("create trigger if not exists ") + name + u' ' + when +
                              QStringLiteral(" begin ") + statements + QStringLiteral(" end"));
}

bool RecordTable::DropTrigger(const QString& name)
{
    if (m_store)
        m_store->ForgetStatements();
    return RunSchemaStatement(QStringLiteral("drop trigger if exists ") + name);
}

bool RecordTable::DropTable(const QString& table)
{
    // Statements kept for the table would outlive it.
    if (m_store)
        m_store->ForgetStatements();
    return RunSchemaStatement(QStringLiteral("drop table if exists ") + table);
}

bool RecordTable::CopyInto(const QString& path)
{
    return IsOpen() && m_store->CopyInto(path);
}

// Nothing about the transaction is recorded here; InTransaction asks the store.
bool RecordTable::BeginTransaction()
{
    return m_store && m_store->Begin();
}

bool RecordTable::Commit()
{
    return m_store && m_store->Commit();
}

bool RecordTable::Rollback()
{
    return m_store && m_store->Rollback();
}
