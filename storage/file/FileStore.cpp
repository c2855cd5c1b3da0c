#include "FileStore.h"

#include "SearchIndex.h"
#include "StorageNames.h"

#include <QFile>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace {

const QString IndexTable = QStringLiteral("网址索引");
const QString IndexTriggers[] = {QStringLiteral("网址索引_插入"), QStringLiteral("网址索引_删除"),
                                 QStringLiteral("网址索引_修改")};

// Text values are never stored as NULL: an empty entry field gives a null QString, and the
// columns hold text that readers compare with ''.
void BindAll(QSqlQuery& query, const QVariantList& args)
{
    for (int i = 0; i < args.size(); ++i) {
        const QVariant& arg = args[i];
        if (arg.typeId() == QMetaType::QString && arg.toString().isNull())
            query.bindValue(i, QStringLiteral(""));
        else
            query.bindValue(i, arg);
    }
}

QString ValueAsText(const QVariant& value)
{
    if (value.isNull())
        return QStringLiteral("");
    if (value.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(value.toByteArray());
    return value.toString();
}

// A query's rows through QtSql, read forward.
class QueryCursor : public RecordCursor {
public:
    explicit QueryCursor(std::unique_ptr<QSqlQuery> query)
        : m_query(std::move(query)), m_fields(m_query->record())
    {
    }
    bool Valid() const override { return m_query->isValid(); }
    void Next() override { m_query->next(); }
    QString Text(const QString& field) const override
    {
        const int index = ColumnOf(field);
        return index < 0 ? QStringLiteral("") : ValueAsText(m_query->value(index));
    }

protected:
    int FindColumn(const QString& field) const override { return m_fields.indexOf(field); }

private:
    std::unique_ptr<QSqlQuery> m_query;
    QSqlRecord m_fields;
};

sqlite3* SqliteOf(const QSqlDatabase& db)
{
    const QVariant handle = db.isValid() && db.driver() ? db.driver()->handle() : QVariant();
    return handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0
               ? *static_cast<sqlite3* const*>(handle.constData())
               : nullptr;
}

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
        for (int i = 0; i < args.size(); ++i) {
            const QVariant& arg = args[i];
            if (arg.typeId() == QMetaType::LongLong || arg.typeId() == QMetaType::Int) {
                sqlite3_bind_int64(m_query, i + 1, arg.toLongLong());
            } else {
                const QByteArray value = arg.toString().toUtf8();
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

// IDs gathered in the order of their rows: IDs are dense, so they are marked in a bitmap as they
// come and read back in order into a list made once at its size, which costs a tenth of growing
// and sorting a list of a million (fresh memory is slow to touch). Sparse IDs go into a list.
class IdGatherer {
public:
    void Add(qint64 id)
    {
        ++m_count;
        if (m_sparse) {
            m_list.push_back(id);
            return;
        }
        if (id < 0 || quint64(id) > quint64(m_count) * 32 + (1u << 20)) {
            // The marks are read out while they are still what Ids() reads.
            m_list = Ids();
            m_list.push_back(id);
            m_sparse = true;
            m_marks = {};
            return;
        }
        if (quint64(id) >= m_marks.size())
            m_marks.resize(std::max<size_t>(size_t(id) + 1, m_marks.size() * 2));
        m_marks[size_t(id)] = true;
    }
    // In ascending order.
    std::vector<qint64> Ids() const
    {
        if (m_sparse) {
            std::vector<qint64> ids = m_list;
            std::sort(ids.begin(), ids.end());
            return ids;
        }
        std::vector<qint64> ids(m_count);
        size_t next = 0;
        for (size_t id = 0; id < m_marks.size() && next < ids.size(); ++id) {
            if (m_marks[id])
                ids[next++] = qint64(id);
        }
        // The same ID twice (no table of ours gives that): what was marked, no more.
        ids.resize(next);
        return ids;
    }

private:
    std::vector<bool> m_marks;
    std::vector<qint64> m_list;
    size_t m_count = 0;
    bool m_sparse = false;
};

} // namespace

// The file holds UTF-16 text: a QString is bound as it is, without a conversion either side.
class FileRowWriter : public RowWriter {
public:
    FileRowWriter(FileStore& store, const QString& insert, const QString& insertUnlessStored, int columns)
        : m_store(store), m_connection(SqliteOf(store.m_db)), m_columns(columns)
    {
        m_insert = Prepare(insert);
        m_insertUnlessStored = insertUnlessStored.isEmpty() ? nullptr : Prepare(insertUnlessStored);
        // Rows of a file come in no order of the address index: with a cache twice the usual size
        // it stays in memory longer, and a million rows cost a tenth of the disk reads and writes.
        if (m_connection)
            sqlite3_exec(m_connection, "pragma cache_size = -65536", nullptr, nullptr, nullptr);
    }
    ~FileRowWriter() override
    {
        if (m_connection)
            sqlite3_exec(m_connection, "pragma cache_size = -32768", nullptr, nullptr, nullptr);
        sqlite3_finalize(m_insert);
        sqlite3_finalize(m_insertUnlessStored);
    }
    FileRowWriter(const FileRowWriter&) = delete;
    FileRowWriter& operator=(const FileRowWriter&) = delete;

    Outcome Add(const QString* values, bool surelyNew) override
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
    qint64 LastId() const override { return m_lastId; }

private:
    sqlite3_stmt* Prepare(const QString& statement)
    {
        const QByteArray text = statement.toUtf8();
        sqlite3_stmt* query = nullptr;
        if (m_connection && sqlite3_prepare_v2(m_connection, text.constData(), int(text.size()), &query,
                                               nullptr) != SQLITE_OK) {
            m_store.NoteReason(QString::fromUtf8(sqlite3_errmsg(m_connection)), false);
            sqlite3_finalize(query);
            return nullptr;
        }
        return query;
    }

    FileStore& m_store;
    sqlite3* m_connection;
    sqlite3_stmt* m_insert = nullptr;
    sqlite3_stmt* m_insertUnlessStored = nullptr;
    int m_columns;
    qint64 m_lastId = 0;
};

void FileStore::StopWhen(const std::atomic<bool>* stop)
{
    sqlite3* connection = m_open ? SqliteOf(m_db) : nullptr;
    if (!connection)
        return;
    // SQLite asks every few thousand steps of a statement; a non-zero answer ends it (SQLITE_INTERRUPT).
    sqlite3_progress_handler(
        connection, 10000,
        [](void* flag) { return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0; },
        const_cast<std::atomic<bool>*>(stop));
}

std::unique_ptr<RowWriter> FileStore::Writer(const QString& table, const QStringList& columns, int unique)
{
    if (!m_open)
        return RecordStore::Writer(table, columns, unique);
    // Numbered parameters: the unique value is bound once and compared where it is inserted.
    QStringList marks;
    for (qsizetype i = 1; i <= columns.size(); ++i)
        marks.append(u'?' + QString::number(i));
    const QString insert = QStringLiteral("insert into ") + table + u'(' + columns.join(u',') +
                           QStringLiteral(") select ") + marks.join(u',');
    const QString unlessStored = unique < 0 ? QString()
                                            : insert + QStringLiteral(" where not exists (select 1 from ") +
                                                  table + QStringLiteral(" where ") + columns[unique] + u'=' +
                                                  marks[unique] + u')';
    return std::make_unique<FileRowWriter>(*this, insert, unlessStored, int(columns.size()));
}

FileStore::FileStore() : m_connectionName(NewConnectionName(QStringLiteral("records"))) {}

FileStore::~FileStore()
{
    Close();
    DropConnection(m_db, m_connectionName);
}

bool FileStore::Open(const QString& path)
{
    Close();
    // SQLite would quietly create a missing file; a missing database is a failed open.
    if (!QFile::exists(path))
        return false;
    if (!m_db.isValid())
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    m_db.setDatabaseName(path);
    m_open = m_db.open();
    if (m_open) {
        // SQLite reads the header only at the first statement: a foreign file fails here.
        QSqlQuery probe(m_db);
        m_open = probe.exec(QStringLiteral("select count(*) from sqlite_master"));
        // A category's rows lie scattered over the file; a cache that holds a large collection
        // whole makes switching categories a matter of memory, not of reads. Only speed depends on it.
        probe.exec(QStringLiteral("PRAGMA cache_size = -32768"));
        // A deleted bookmark or a password replaced by its sealed form leaves no readable bytes
        // in the file's free space. Sealing is worth little without it: the file is not used.
        if (m_open && !(probe.exec(QStringLiteral("PRAGMA secure_delete = ON")) && probe.next() &&
                        probe.value(0).toInt() == 1)) {
            m_lastError = QStringLiteral("PRAGMA secure_delete: ") + probe.lastError().text();
            m_open = false;
        }
    }
    if (!m_open)
        m_db.close();
    return m_open;
}

void FileStore::Close()
{
    m_statements.clear();
    if (m_db.isValid())
        m_db.close();
    m_open = false;
    m_inTransaction = false;
}

QString FileStore::Path() const
{
    return m_db.databaseName();
}

void FileStore::NoteFailure(const QSqlError& error)
{
    NoteReason(ReasonOf(error), error.type() == QSqlError::TransactionError);
    m_duplicate = false;
}

bool FileStore::RunSchemaStatement(const QString& statement)
{
    if (!m_open)
        return false;
    QSqlQuery query(m_db);
    if (query.exec(statement))
        return true;
    NoteFailure(query.lastError());
    return false;
}

bool FileStore::Change(const QString& statement, const QVariantList& args, bool readsId)
{
    if (!m_open)
        return false;
    std::unique_ptr<QSqlQuery>& query = m_statements[statement];
    if (!query) {
        if (m_statements.size() > 64) {
            m_statements.clear();
            return Change(statement, args, readsId);
        }
        query = std::make_unique<QSqlQuery>(m_db);
        if (!query->prepare(statement)) {
            NoteFailure(query->lastError());
            m_statements.erase(statement);
            return false;
        }
    }
    BindAll(*query, args);
    const bool ok = query->exec();
    if (!ok)
        NoteFailure(query->lastError());
    m_lastInsertId = ok ? query->lastInsertId().toLongLong() : 0;
    m_rowsChanged = ok ? query->numRowsAffected() : 0;
    query->finish();
    return ok;
}

std::unique_ptr<RecordCursor> FileStore::Select(const QString& statement, const QVariantList& args)
{
    if (!m_open)
        return nullptr;
    auto query = std::make_unique<QSqlQuery>(m_db);
    query->setForwardOnly(true);
    if (!query->prepare(statement)) {
        NoteFailure(query->lastError());
        return nullptr;
    }
    BindAll(*query, args);
    if (!query->exec()) {
        NoteFailure(query->lastError());
        return nullptr;
    }
    query->next();
    return std::make_unique<QueryCursor>(std::move(query));
}

bool FileStore::ForEachRow(const QString& statement, const QVariantList& args, int fieldCount,
                           const std::function<bool(const QStringList&)>& each)
{
    if (!m_open)
        return false;
    DirectStatement query(m_db, statement, args);
    QStringList row;
    while (query.Next()) {
        row.clear();
        for (int i = 0; i < fieldCount; ++i)
            row.append(query.Text(i));
        if (!each(row))
            return false;
    }
    return query.Finished();
}

namespace {

// The IDs a statement selects, read on the connection given.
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

using Connection = std::shared_ptr<sqlite3>;

// A connection of its own with SQLite's small default cache: filling the collection's large cache
// with a whole table's index costs more in fresh memory than reading it from the system's cache
// again.
Connection OpenAside(const QString& path, QString& error)
{
    sqlite3* connection = nullptr;
    const bool opened = sqlite3_open_v2(QFile::encodeName(path).constData(), &connection,
                                        SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    Connection held(connection, sqlite3_close_v2);
    if (!opened) {
        error = QString::fromUtf8(sqlite3_errmsg(connection));
        return nullptr;
    }
    return held;
}

} // namespace

std::optional<std::vector<qint64>> FileStore::ReadIds(const QString& statement, const QVariantList& args)
{
    if (!m_open)
        return std::nullopt;
    QString error;
    std::optional<std::vector<qint64>> ids;
    // A transaction's own changes are seen on its connection only.
    if (m_inTransaction) {
        ids = GatherIds(SqliteOf(m_db), false, statement, args, error);
    } else if (const Connection aside = OpenAside(Path(), error)) {
        ids = GatherIds(aside.get(), true, statement, args, error);
    }
    if (!ids)
        NoteFailure(QSqlError(QString(), error));
    return ids;
}

RecordStore::IdReader FileStore::IdReaderAside(const QString& statement, const QVariantList& args)
{
    if (!m_open || m_inTransaction)
        return {};
    QString error;
    const Connection aside = OpenAside(Path(), error);
    // The reading starts here: a change committed after this moment waits for it and is not in
    // what it reads, whenever the reading runs.
    if (!aside || sqlite3_exec(aside.get(), "begin; select count(*) from sqlite_master", nullptr, nullptr,
                               nullptr) != SQLITE_OK)
        return {};
    auto givenUp = std::make_shared<std::atomic<bool>>(false);
    sqlite3_progress_handler(
        aside.get(), 1000, [](void* flag) { return static_cast<std::atomic<bool>*>(flag)->load() ? 1 : 0; },
        givenUp.get());
    IdReader reader;
    reader.read = [aside, statement, args, givenUp]() {
        QString error;
        std::optional<std::vector<qint64>> ids = GatherIds(aside.get(), true, statement, args, error);
        sqlite3_exec(aside.get(), "commit", nullptr, nullptr, nullptr);
        return *givenUp ? std::nullopt : ids;
    };
    reader.giveUp = [givenUp] { *givenUp = true; };
    return reader;
}

bool FileStore::HasColumns(const QString& table, const QStringList& columns) const
{
    if (!m_open)
        return false;
    const QSqlRecord record = m_db.record(table);
    for (const QString& column : columns) {
        if (!record.contains(column))
            return false;
    }
    return !record.isEmpty();
}

bool FileStore::Begin()
{
    if (!m_open)
        return false;
    m_inTransaction = m_db.transaction();
    m_transactionFailed = false;
    if (!m_inTransaction)
        NoteFailure(m_db.lastError());
    return m_inTransaction;
}

bool FileStore::Commit()
{
    if (!m_open)
        return false;
    const bool ok = m_db.commit();
    if (!ok)
        NoteFailure(m_db.lastError());
    // A failed commit leaves the transaction for the caller's Rollback.
    m_inTransaction = !ok;
    return ok;
}

void FileStore::WriteOutChanges()
{
    // The journal keeps the transaction whole until the commit, which then has little left to
    // write: the pages go to the file now, and from the system's cache to the disk.
    sqlite3* connection = m_open && m_inTransaction ? SqliteOf(m_db) : nullptr;
    if (!connection || sqlite3_db_cacheflush(connection) != SQLITE_OK)
        return;
    const int file = ::open(QFile::encodeName(Path()).constData(), O_RDONLY | O_CLOEXEC);
    if (file >= 0) {
        ::fdatasync(file);
        ::close(file);
    }
}

bool FileStore::Rollback()
{
    m_inTransaction = false;
    return m_open && m_db.rollback();
}

bool FileStore::CopyInto(const QString& path)
{
    // VACUUM INTO writes the snapshot of one read transaction.
    return Change(QStringLiteral("vacuum into ?"), {path}, false);
}

bool FileStore::SearchIndexExists()
{
    return HasColumns(IndexTable, {Columns::Name, Columns::Address});
}

bool FileStore::DropSearchIndex()
{
    ForgetStatements();
    for (const QString& trigger : IndexTriggers)
        if (!RunSchemaStatement(QStringLiteral("drop trigger if exists ") + trigger))
            return false;
    return RunSchemaStatement(QStringLiteral("drop table if exists ") + IndexTable);
}

bool FileStore::CreateSearchIndex()
{
    const QString columns = Columns::Name + u',' + Columns::Address;
    const QString newValues = QStringLiteral("new.ID, new.名称, new.地址");
    const QString oldValues = QStringLiteral("'delete', old.ID, old.名称, old.地址");
    const QString insertNew =
        QStringLiteral("insert into 网址索引(rowid, %1) values (%2);").arg(columns, newValues);
    const QString deleteOld =
        QStringLiteral("insert into 网址索引(网址索引, rowid, %1) values (%2);").arg(columns, oldValues);
    const auto trigger = [this](const QString& name, const QString& when, const QString& statements) {
        return RunSchemaStatement(QStringLiteral("create trigger if not exists ") + name + u' ' + when +
                                  QStringLiteral(" begin ") + statements + QStringLiteral(" end"));
    };
    return RunSchemaStatement(
               QStringLiteral("create virtual table if not exists 网址索引 using fts5(%1, content='网址', "
                              "content_rowid='ID', tokenize='trigram')")
                   .arg(columns)) &&
           trigger(IndexTriggers[0], QStringLiteral("after insert on 网址"), insertNew) &&
           trigger(IndexTriggers[1], QStringLiteral("after delete on 网址"), deleteOld) &&
           trigger(IndexTriggers[2], QStringLiteral("after update of ID, 名称, 地址 on 网址"),
                   deleteOld + insertNew) &&
           Change(QStringLiteral("insert into 网址索引(网址索引) values (?)"), {QStringLiteral("rebuild")},
                  true);
}

std::pair<QString, QVariantList> FileStore::Containing(const QString& column, const QString& text)
{
    const SearchIndex::Condition condition =
        SearchIndexExists() ? SearchIndex::Indexed(column, text) : SearchIndex::Literal(column, text);
    return {condition.where, condition.args};
}
