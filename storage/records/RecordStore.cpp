/*
 * Holds what the stores share: the fallback row writer, the fallback reading of rows as text
 * views, cursor column lookup, error texts and connection names. The fallbacks are built on a
 * store's own Select, Change and ForEachRow, so a store overrides them only where it has a faster
 * way.
 */
#include "RecordStore.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>

#include <algorithm>
#include <atomic>

QString WherePart(const QString& where)
{
    return where.isEmpty() ? QString() : QStringLiteral(" where ") + where;
}

QString ReasonOf(const QSqlError& error)
{
    // The code goes before the first line is taken, so a text of only "()" becomes empty and the
    // driver's words are used. "ERROR:  no table\nLINE 1\n(42P01)" gives "ERROR:  no table".
    static const QRegularExpression stateCode(QStringLiteral("\\s*\\([0-9A-Z]{5}\\)\\s*$|^\\s*\\(\\)\\s*$"));
    const QString text = error.databaseText().remove(stateCode).section(u'\n', 0, 0).trimmed();
    return text.isEmpty() ? error.driverText().trimmed() : text;
}

void RecordStore::NoteReason(const QString& reason, bool commitFailure)
{
    // If an insert fails with A and the commit then with B, A stays; a second failing statement
    // would replace it.
    if (!(m_transactionFailed && !m_lastError.isEmpty() && commitFailure))
        m_lastError = reason;
    m_transactionFailed = m_inTransaction;
}

namespace {

// A row at a time through the store's own statements.
class StatementRowWriter : public RowWriter {
public:
    StatementRowWriter(RecordStore& store, const QString& table, const QStringList& columns, int unique)
        : m_store(store), m_columns(int(columns.size())), m_unique(unique)
    {
        const QStringList marks(columns.size(), QStringLiteral("?"));
        m_insert = QStringLiteral("insert into ") + table + u'(' + columns.join(u',') +
                   QStringLiteral(") values (") + marks.join(u',') + u')' + store.InsertEnding();
        if (unique >= 0)
            m_find = QStringLiteral("select 1 from ") + table + QStringLiteral(" where ") + columns[unique] +
                     QStringLiteral("=?");
    }
    Outcome Add(const QString* values, bool surelyNew) override
    {
        if (m_unique >= 0 && !surelyNew) {
            // A lookup that fails counts as not found, and the insert decides.
            const auto found = m_store.Select(m_find, {values[m_unique]});
            if (found && found->Valid())
                return Repeated;
        }
        QVariantList args;
        args.reserve(m_columns);
        for (int i = 0; i < m_columns; ++i)
            args.append(values[i]);
        return m_store.Change(m_insert, args, true) ? Added : Refused;
    }
    qint64 LastId() const override { return m_store.LastInsertId(); }

private:
    RecordStore& m_store;
    QString m_insert;
    QString m_find;
    int m_columns;
    int m_unique;
};

} // namespace

std::unique_ptr<RowWriter> RecordStore::Writer(const QString& table, const QStringList& columns, int unique)
{
    return std::make_unique<StatementRowWriter>(*this, table, columns, unique);
}

QString RecordStore::InStoredOrder(const QString& /*table*/, const QString& where,
                                   const QStringList& /*fields*/) const
{
    return WherePart(where);
}

int RecordCursor::ColumnOf(const QString& field) const
{
    for (const auto& [name, column] : m_columns) {
        if (name == field)
            return column;
    }
    // A miss is remembered too, so a field the query lacks is searched for once.
    const int column = FindColumn(field);
    m_columns.append({field, column});
    return column;
}

QString NewConnectionName(const QString& kind)
{
    // One counter serves all kinds: a first "a" and then a "b" give qavex-a-1 and qavex-b-2.
    static std::atomic<int> connections = 0;
    return QStringLiteral("qavex-%1-%2").arg(kind).arg(++connections);
}

void DropConnection(QSqlDatabase& db, const QString& name)
{
    if (db.isValid())
        db.close();
    // QtSql wants no handle left on a connection when it is removed, so this one is let go first.
    db = QSqlDatabase();
    if (QSqlDatabase::contains(name))
        QSqlDatabase::removeDatabase(name);
}

bool RecordStore::ForEachRowText(const QString& statement, const QVariantList& args, int fieldCount,
                                 const TextRow& each)
{
    // One buffer is reused for all rows, its views pointing into the current row. With 3 fields
    // asked and 2 given, the third view is null.
    std::vector<QStringView> views(size_t(std::max(fieldCount, 0)));
    return ForEachRow(statement, args, fieldCount, [&](const QStringList& row) {
        for (size_t i = 0; i < views.size(); ++i)
            views[i] = i < size_t(row.size()) ? QStringView(row[qsizetype(i)]) : QStringView();
        return each(views.data());
    });
}
