/*
 * Orders the bookmark list by one column. OrderOfColumn picks how the rows are read, from the
 * database's own reader or from rows fetched beforehand, and wraps either as a Reading. It then
 * hands Order to a WorkProgress, which runs it aside and can stop it. Order feeds the reading into
 * collation keys, sorts these and returns bare IDs; the stop flag runs through both, so a
 * cancelled run yields no half-made order.
 */
#include "BookmarkListSort.h"

#include "BookmarkTexts.h"
#include "RecordTable.h"
#include "StorageNames.h"
#include "WorkProgress.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

namespace {

struct KeyedRow {
    qint64 id;
    QCollatorSortKey key;
};

} // namespace

std::optional<std::vector<qint64>> BookmarkListSort::Order(const Reading& reading, std::vector<qint64> listed,
                                                           bool everyRow, Qt::SortOrder order,
                                                           const std::atomic<bool>& stop)
{
    QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The binary search below needs ascending IDs; the order the caller listed them in plays no
    // part in the result.
    std::sort(listed.begin(), listed.end());

    // Keys rather than texts: a comparison of two keys is a byte compare, a collator's of two
    // texts works both out again, twenty times a row for a million.
    std::vector<KeyedRow> rows;
    rows.reserve(everyRow ? 0 : listed.size());
    const bool read = reading(
        [&](qint64 id, const QString& text) {
            if (everyRow || std::binary_search(listed.begin(), listed.end(), id))
                rows.push_back({id, collator.sortKey(text)});
        },
        stop);
    // A stop that comes after the last row was read also counts, since the sort below no longer
    // looks at it.
    if (!read || stop)
        return std::nullopt;
    listed = {};

    // Descending swaps the operands instead of negating the result: negated, two equal keys would
    // each come before the other, which no sort allows.
    std::stable_sort(rows.begin(), rows.end(), [order](const KeyedRow& a, const KeyedRow& b) {
        return order == Qt::AscendingOrder ? a.key.compare(b.key) < 0 : b.key.compare(a.key) < 0;
    });
    std::vector<qint64> ids;
    ids.reserve(rows.size());
    for (const KeyedRow& row : rows)
        ids.push_back(row.id);
    return ids;
}

std::optional<std::vector<qint64>> BookmarkListSort::OrderOfColumn(QWidget* owner, RecordTable& database,
                                                                   const QString& column,
                                                                   std::vector<qint64> listed, bool everyRow,
                                                                   Qt::SortOrder order, int progressDelayMs,
                                                                   bool& unread)
{
    unread = false;
    Reading reading = database.IdTextsAside(Tables::Bookmarks, column);
    if (!reading) {
        // A server: its rows come through its own statements, which keep the window turning
        // while they are waited for; the ordering itself still goes aside.
        std::vector<std::pair<qint64, QString>> rows;
        if (!database.ForEachRow(Tables::Bookmarks, {Columns::Id, column}, {}, {},
                                 [&rows](const QStringList& row) {
                                     rows.emplace_back(row[0].toLongLong(), row[1]);
                                     return true;
                                 })) {
            unread = true;
            return std::nullopt;
        }
        // The closure takes the rows over, because the local vector ends with this block while the
        // reading runs later.
        reading = [rows = std::move(rows)](const std::function<void(qint64, const QString&)>& each,
                                           const std::atomic<bool>& stop) {
            for (const auto& [id, text] : rows) {
                if (stop)
                    return false;
                each(id, text);
            }
            return true;
        };
    }
    WorkProgress progress(owner, BookmarkTexts::SortingList, progressDelayMs);
    // Two levels of optional: the outer one empty leaves `unread` false, the inner one empty sets
    // it.
    std::optional<std::optional<std::vector<qint64>>> sorted =
        progress.RunAsideStoppable<std::optional<std::vector<qint64>>>(
            [reading = std::move(reading), listed = std::move(listed), everyRow,
             order](const std::atomic<bool>& stop) { return Order(reading, listed, everyRow, order, stop); });
    progress.Close();
    if (!sorted)
        return std::nullopt;
    if (!*sorted)
        unread = true;
    return std::move(*sorted);
}
