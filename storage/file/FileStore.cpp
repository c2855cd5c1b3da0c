#include "FileStore.h"

#include "FileRowWriter.h"
#include "FileSearchIndex.h"
#include "IdGatherer.h"
#include "SearchIndex.h"
#include "SqliteStatement.h"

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

} // namespace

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
    return std::make_unique<FileRowWriter>(*this, insert, unlessStored, int(columns.size()), table,
                                           unique < 0 ? QString() : columns[unique]);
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

bool FileStore::ForEachRowText(const QString& statement, const QVariantList& args, int fieldCount,
                               const TextRow& each)
{
    if (!m_open)
        return false;
    DirectStatement query(m_db, statement, args);
    std::vector<QStringView> row(size_t(std::max(fieldCount, 0)));
    while (query.Next()) {
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = query.Chars(int(i));
        if (!each(row.data()))
            return false;
    }
    return query.Finished();
}

std::optional<std::vector<qint64>> FileStore::ReadIds(const QString& statement, const QVariantList& args)
{
    if (!m_open)
        return std::nullopt;
    QString error;
    std::optional<std::vector<qint64>> ids;
    // A transaction's own changes are seen on its connection only.
    if (m_inTransaction) {
        ids = GatherIds(SqliteOf(m_db), false, statement, args, error);
    } else if (const SqliteConnection aside = OpenAside(Path(), error)) {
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
    const SqliteConnection aside = OpenAside(Path(), error);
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

RecordStore::IdTextReader FileStore::IdTextsAside(const QString& statement)
{
    if (!m_open)
        return {};
    return [path = Path(), statement](const IdTextVisitor& each, const std::atomic<bool>& stop) {
        QString error;
        const SqliteConnection aside = OpenAside(path, error);
        if (!aside)
            return false;
        sqlite3_progress_handler(
            aside.get(), 1000,
            [](void* flag) { return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0; },
            const_cast<std::atomic<bool>*>(&stop));
        DirectStatement query(aside.get(), statement, {});
        while (query.Next())
            each(query.Number(0), query.Text(1));
        return query.Finished() && !stop;
    };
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
    return FileSearchIndex::Exists(*this);
}

bool FileStore::DropSearchIndex()
{
    return FileSearchIndex::Drop(*this);
}

bool FileStore::CreateSearchIndex()
{
    return FileSearchIndex::Create(*this);
}

std::optional<qint64> FileStore::SetSearchIndexAside()
{
    return FileSearchIndex::SetAside(*this);
}

bool FileStore::TakeIntoSearchIndex(qint64 after, qint64 upTo)
{
    return FileSearchIndex::Take(*this, after, upTo);
}

bool FileStore::FollowInSearchIndex()
{
    return FileSearchIndex::Follow(*this);
}

std::pair<QString, QVariantList> FileStore::Containing(const QString& column, const QString& text)
{
    const SearchIndex::Condition condition =
        SearchIndexExists() ? SearchIndex::Indexed(column, text) : SearchIndex::Literal(column, text);
    return {condition.where, condition.args};
}
