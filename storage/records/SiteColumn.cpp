/*
 * Keeps 站点 of the bookmarks table filled with what SiteOfAddress makes of the row's address. Keep
 * gives an older table the column and its index, and must succeed before FillMissing can look for
 * rows where the column is null. New writes get the value on their way in: AddToInsert and
 * AddToUpdate extend the statement's text and values together, while WriterColumns and
 * KeepingWriter do it as a pair for prepared bulk writes.
 */
#include "SiteColumn.h"

#include "RecordStore.h"
#include "RecordTable.h"
#include "RegistrableDomain.h"
#include "StorageNames.h"

#include <QStringList>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Rows given their site by one statement: few round trips to a server, and a short statement.
constexpr int RowsPerStatement = 100;
// Rows given their site in one transaction: the window's own writes wait for one at most.
constexpr size_t RowsPerTransaction = 2000;

// Names are trimmed because a list split at commas may keep the spaces after them.
qsizetype IndexOfAddress(const QStringList& columns)
{
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (columns[i].trimmed() == Columns::Address)
            return i;
    }
    return -1;
}

bool NamesSite(const QStringList& columns)
{
    return std::any_of(columns.begin(), columns.end(),
                       [](const QString& column) { return column.trimmed() == Columns::Site; });
}

// The wrapped writer must have been prepared with the list WriterColumns returns, since the site
// is passed as one extra value at the end.
class SiteKeepingWriter : public RowWriter {
public:
    SiteKeepingWriter(std::unique_ptr<RowWriter> writer, qsizetype columns, qsizetype address)
        : m_writer(std::move(writer)), m_row(columns + 1), m_address(address)
    {
    }

    Outcome Add(const QString* values, bool surelyNew) override
    {
        // The caller's array holds one value fewer than m_row, whose last place is for the site.
        // The row buffer is used again for each Add.
        std::copy(values, values + m_row.size() - 1, m_row.begin());
        m_row.back() = SiteOfAddress(values[m_address]);
        return m_writer->Add(m_row.data(), surelyNew);
    }
    qint64 LastId() const override { return m_writer->LastId(); }
    bool Finish() override { return m_writer->Finish(); }
    bool SetIndexesAside() override { return m_writer->SetIndexesAside(); }
    const std::vector<qint64>& Removed() const override { return m_writer->Removed(); }

private:
    std::unique_ptr<RowWriter> m_writer;
    std::vector<QString> m_row;
    qsizetype m_address;
};

// Needs at least one row, with from + count within `rows`. Values follow the placeholders: for
// rows (7, a) and (9, b) they are 7, a, 9, b for the case, then 7, 9 for the ID list. Without that
// list the case, having no else, would set every other row's site to null.
bool SetSites(RecordTable& records, const std::vector<std::pair<qint64, QString>>& rows, size_t from,
              size_t count)
{
    QString cases;
    QString ids;
    QVariantList values;
    values.reserve(int(count * 3));
    for (size_t i = from; i < from + count; ++i) {
        cases += QStringLiteral(" when ? then ?");
        values << rows[i].first << rows[i].second;
    }
    for (size_t i = from; i < from + count; ++i) {
        ids += ids.isEmpty() ? QStringLiteral("?") : QStringLiteral(",?");
        values << rows[i].first;
    }
    return records.Update(Tables::Bookmarks, QStringLiteral("站点=case ID") + cases + QStringLiteral(" end"),
                          QStringLiteral("ID in (") + ids + u')', values);
}

} // namespace

namespace SiteColumn {

bool Keep(RecordTable& records)
{
    if (records.HasColumns(Tables::Bookmarks, {Columns::Site}))
        return true;
    // Column, index and sites together: a collection is never left with the column and no index.
    if (!records.BeginTransaction())
        return false;
    const bool added = records.RunSchemaStatement(QStringLiteral("alter table 网址 add column 站点 text")) &&
                       records.RunSchemaStatement(QStringLiteral("create index 网址_站点 on 网址(站点)"));
    if (!added || !records.Commit()) {
        records.Rollback();
        return false;
    }
    return true;
}

// Committed rows no longer match the condition, so each pass finds the next ones: 4500 rows take
// passes of 2000, 2000 and 500, and a fourth that reads nothing returns true. `stop` is looked at
// only between passes; after a false, earlier passes stay stored and a later call goes on from
// there.
bool FillMissing(RecordTable& records, const std::atomic<bool>* stop)
{
    // A transaction's rows at a time, found by the index: memory stays the same for ten million.
    const QString where = QStringLiteral("站点 is null order by ID limit %1").arg(RowsPerTransaction);
    std::vector<std::pair<qint64, QString>> missing;
    for (;;) {
        if (stop && stop->load())
            return false;
        missing.clear();
        const bool read = records.ForEachRow(
            Tables::Bookmarks, {Columns::Id, Columns::Address}, where, {}, [&](const QStringList& row) {
                // Never null again, or the row would be found forever.
                QString site = SiteOfAddress(row[1]);
                missing.emplace_back(row[0].toLongLong(), site.isNull() ? QStringLiteral("") : site);
                return true;
            });
        if (!read)
            return false;
        if (missing.empty())
            return true;
        if (!records.BeginTransaction())
            return false;
        for (size_t batch = 0; batch < missing.size(); batch += RowsPerStatement) {
            if (!SetSites(records, missing, batch,
                          std::min<size_t>(RowsPerStatement, missing.size() - batch))) {
                records.Rollback();
                return false;
            }
        }
        if (!records.Commit()) {
            records.Rollback();
            return false;
        }
    }
}

// Works through a RecordTable of its own, closed on return; `path` is ignored when a server is
// given. False also when opening fails.
bool FillMissingAside(const QString& path, const std::optional<ServerAddress>& server,
                      const std::atomic<bool>& stop)
{
    RecordTable records;
    return (server ? records.OpenServer(*server) : records.Open(path)) && FillMissing(records, &stop);
}

void AddToInsert(QString& columns, QVariantList& values)
{
    const QStringList names = columns.split(u',');
    const qsizetype address = IndexOfAddress(names);
    if (address < 0 || address >= values.size() || NamesSite(names))
        return;
    columns += u',' + Columns::Site;
    values.append(SiteOfAddress(values[address].toString()));
}

// For two assignments, the address second, and a condition on ID, args (n, a, 5) become (n, a,
// site of a, 5): the site goes after the assignments' values and before the condition's.
void AddToUpdate(QString& assignments, QVariantList& args)
{
    const QStringList parts = assignments.split(u',');
    qsizetype valueIndex = -1;
    qsizetype marks = 0;
    for (const QString& part : parts) {
        const QString assignment = part.simplified().remove(u' ');
        if (assignment == Columns::Address + QStringLiteral("=?"))
            valueIndex = marks;
        if (assignment.startsWith(Columns::Site + u'='))
            return;
        // Counts placeholders, not assignments, as a part may hold none and would otherwise shift
        // the positions.
        marks += part.count(u'?');
    }
    if (valueIndex < 0 || valueIndex >= args.size())
        return;
    assignments += u',' + Columns::Site + QStringLiteral("=?");
    args.insert(marks, SiteOfAddress(args[valueIndex].toString()));
}

QStringList WriterColumns(const QStringList& columns)
{
    return IndexOfAddress(columns) < 0 || NamesSite(columns) ? columns : columns + QStringList{Columns::Site};
}

std::unique_ptr<RowWriter> KeepingWriter(std::unique_ptr<RowWriter> writer, const QStringList& columns)
{
    // `columns` is the caller's own list, not the extended one: with the site already named, the
    // writer comes back unwrapped. The test matches WriterColumns, so the number of values agrees
    // with the prepared columns.
    const qsizetype address = IndexOfAddress(columns);
    if (!writer || address < 0 || NamesSite(columns))
        return writer;
    return std::make_unique<SiteKeepingWriter>(std::move(writer), columns.size(), address);
}

} // namespace SiteColumn
