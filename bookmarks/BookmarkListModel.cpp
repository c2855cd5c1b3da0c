#include "BookmarkListModel.h"

#include "BookmarkTexts.h"
#include "RecordTable.h"
#include "RowIcons.h"
#include "StorageNames.h"

namespace {

// A screen shows a few dozen rows; a block read covers scrolling a page either way.
constexpr int FetchBefore = 64;
constexpr int FetchAfter = 192;
// Counted in rows. The cache has no notion of age: when it would grow past this it is emptied
// whole, and the rows on screen are read again.
constexpr size_t CacheLimit = 20000;

} // namespace

BookmarkListModel::BookmarkListModel(QObject* parent)
    : QAbstractTableModel(parent), m_icon(BookmarkRowIcon()), m_loginIcon(LoginBookmarkRowIcon())
{
}

BookmarkListModel::~BookmarkListModel()
{
    // The reader's word that it is done is on its way to this model: it must be posted before
    // the model goes, which drops it.
    GiveUpRest();
}

int BookmarkListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_ids.Size());
}

int BookmarkListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant BookmarkListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    // Colours are the same for the whole list and are answered before RowAt, so they never cause a
    // database read.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::DecorationRole) {
        if (role == Qt::BackgroundRole)
            return m_textBackground.isValid() ? QVariant(m_textBackground) : QVariant();
        if (role == Qt::ForegroundRole)
            return m_textColor.isValid() ? QVariant(m_textColor) : QVariant();
        return {};
    }
    const Row row = RowAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return row.cells[index.column()];
    case Qt::DecorationRole:
        if (index.column() == NameColumn)
            return row.hasLogin ? m_loginIcon : m_icon;
        return {};
    default:
        return {};
    }
}

QVariant BookmarkListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return {};
    return BookmarkTexts::ListColumns[section];
}

BookmarkListModel::Row BookmarkListModel::RowAt(int row) const
{
    const qint64 id = IdAt(row);
    auto known = m_cache.find(id);
    if (known == m_cache.end()) {
        Fetch(row);
        // Searched anew because Fetch may have emptied the cache, which makes the earlier iterator
        // useless. Without a source the row is still missing and is given out blank, but with its
        // ID.
        known = m_cache.find(id);
        if (known == m_cache.end())
            return Row{{}, false, id};
    }
    return known->second;
}

void BookmarkListModel::Remember(const Row& row) const
{
    if (m_cache.size() >= CacheLimit)
        m_cache.clear();
    m_cache[row.id] = row;
}

void BookmarkListModel::Fetch(int row) const
{
    if (!m_source)
        return;
    // Asking for row 1000 covers rows 936 to 1192, and row 10 covers 0 to 202, as far as the list
    // goes. Rows already cached are left out of the query.
    const int first = std::max(0, row - FetchBefore);
    const int last = std::min(rowCount() - 1, row + FetchAfter);
    if (m_cache.size() + size_t(last - first + 1) > CacheLimit)
        m_cache.clear();
    QVariantList wanted;
    QStringList marks;
    for (int r = first; r <= last; ++r) {
        const qint64 id = IdAt(r);
        if (!m_cache.contains(id)) {
            wanted.append(id);
            marks.append(QStringLiteral("?"));
        }
    }
    if (wanted.isEmpty())
        return;
    // The fields come back in the order of the columns named here. The order of the rows does not
    // matter, as they are stored by ID. The account itself is not kept, only whether there is one.
    const QList<QStringList> rows = m_source->ReadRows(
        Tables::Bookmarks,
        {Columns::Id, Columns::Name, Columns::Address, Columns::Category, Columns::Remark, Columns::Account},
        QStringLiteral("ID in (") + marks.join(u',') + u')', wanted);
    for (const QStringList& fields : rows)
        m_cache[fields[0].toLongLong()] =
            Row{{fields[1], fields[2], fields[3], fields[4]}, !fields[5].isEmpty(), fields[0].toLongLong()};
    // A row deleted behind the list shows empty rather than being asked for on every paint.
    for (const QVariant& id : wanted)
        m_cache.try_emplace(id.toLongLong(), Row{{}, false, id.toLongLong()});
}

void BookmarkListModel::AppendRow(const Row& row)
{
    Complete();
    ForgetOrder();
    const int position = rowCount();
    beginInsertRows({}, position, position);
    m_ids.PushBack(row.id);
    Remember(row);
    endInsertRows();
}

void BookmarkListModel::AppendRows(QList<Row> rows)
{
    Complete();
    if (rows.isEmpty())
        return;
    ForgetOrder();
    beginInsertRows({}, rowCount(), int(rowCount() + rows.size() - 1));
    for (const Row& row : rows) {
        m_ids.PushBack(row.id);
        // Only as many as could be on screen soon; the rest are read when shown.
        if (m_cache.size() < CacheLimit)
            m_cache[row.id] = row;
    }
    endInsertRows();
}

void BookmarkListModel::AppendIds(const std::vector<qint64>& ids)
{
    Complete();
    if (ids.empty())
        return;
    ForgetOrder();
    beginInsertRows({}, rowCount(), int(rowCount() + qsizetype(ids.size()) - 1));
    m_ids.Append(ids);
    endInsertRows();
}

void BookmarkListModel::SetRow(int row, const Row& values)
{
    Complete();
    const Row old = RowAt(row);
    if (old == values)
        return;
    if (m_sortColumn >= 0 && old.cells[size_t(m_sortColumn)] != values.cells[size_t(m_sortColumn)])
        ForgetOrder();
    m_ids.Set(size_t(row), values.id);
    Remember(values);
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void BookmarkListModel::RemoveRow(int row)
{
    Complete();
    beginRemoveRows({}, row, row);
    m_ids.Erase(size_t(row), size_t(row) + 1);
    endRemoveRows();
}

void BookmarkListModel::RemoveRows(const QList<int>& descendingRows)
{
    Complete();
    QList<std::pair<int, int>> ranges; // first, last; from the bottom up
    for (qsizetype i = 0; i < descendingRows.size();) {
        const int last = descendingRows[i];
        int first = last;
        while (++i < descendingRows.size() && descendingRows[i] == first - 1)
            first = descendingRows[i];
        ranges.append({first, last});
    }
    // The table's header moves every row below a removed range: many ranges of a long list are
    // told as one new list, the rows that stay gathered in one pass.
    if (ranges.size() <= 16) {
        for (const auto& [first, last] : ranges) {
            beginRemoveRows({}, first, last);
            m_ids.Erase(size_t(first), size_t(last) + 1);
            endRemoveRows();
        }
        return;
    }
    beginResetModel();
    ListIds kept;
    size_t row = 0;
    for (auto range = ranges.crbegin(); range != ranges.crend(); ++range) {
        for (; row < size_t(range->first); ++row)
            kept.PushBack(m_ids.At(row));
        row = size_t(range->second) + 1;
    }
    for (; row < m_ids.Size(); ++row)
        kept.PushBack(m_ids.At(row));
    m_ids = std::move(kept);
    endResetModel();
}

void BookmarkListModel::RemoveAll()
{
    Complete();
    ForgetOrder();
    if (m_ids.Empty())
        return;
    beginRemoveRows({}, 0, int(m_ids.Size()) - 1);
    m_ids.Clear();
    endRemoveRows();
}

void BookmarkListModel::Rewrite(std::vector<qint64> ids)
{
    // A rest still being read is of a list no longer wanted.
    ++m_rewrites;
    // Comes after the count is raised, so a completion call the old reader has already posted no
    // longer matches and is ignored.
    GiveUpRest();
    ForgetOrder();
    RewriteNow(std::move(ids));
}

void BookmarkListModel::RewriteInOrder(std::vector<qint64> ids, int column, Qt::SortOrder order)
{
    Rewrite(std::move(ids));
    // Set after Rewrite, which forgets any earlier order.
    m_sortColumn = column;
    m_sortOrder = order;
}

void BookmarkListModel::ForgetOrder()
{
    if (m_sortColumn < 0)
        return;
    m_sortColumn = -1;
    emit OrderForgotten();
}

void BookmarkListModel::GiveUpRest()
{
    if (!m_rest.valid())
        return;
    // Stopped at its next step, so this wait is short.
    if (m_giveUpRest)
        m_giveUpRest();
    m_rest.wait();
    m_rest = {};
    m_giveUpRest = {};
}

void BookmarkListModel::RewriteInTwo(std::vector<qint64> first, RecordStore::IdReader rest)
{
    Rewrite(std::move(first));
    // Tells this read from later ones. Without it, a call left over from an abandoned read would
    // run Complete on the next one and block until that had finished.
    const int rewrite = m_rewrites;
    m_giveUpRest = rest.giveUp;
    // The reader's thread touches no rows: it posts the call to Complete to the model's own thread
    // and hands over the IDs through the future.
    m_rest = std::async(std::launch::async, [this, read = std::move(rest.read), rewrite] {
        std::optional<std::vector<qint64>> ids = read();
        QMetaObject::invokeMethod(
            this,
            [this, rewrite] {
                if (rewrite == m_rewrites)
                    Complete();
            },
            Qt::QueuedConnection);
        return ids;
    });
}

void BookmarkListModel::Complete()
{
    if (!m_rest.valid())
        return;
    // Waits if the reader is still busy. get() also leaves m_rest invalid, so a second Complete,
    // even from a slot called during the rewrite, does nothing.
    std::optional<std::vector<qint64>> ids = m_rest.get();
    m_giveUpRest = {};
    // Read here again, so that what failed is known with its reason.
    if (!ids && m_source)
        ids = m_source->ReadIds(Tables::Bookmarks);
    if (ids)
        RewriteNow(std::move(*ids));
    else
        emit ListUnread();
}

void BookmarkListModel::RewriteNow(std::vector<qint64> ids)
{
    // What the database holds now is read as the rows are shown.
    m_cache.clear();
    const size_t kept = std::min(m_ids.Size(), ids.size());
    // The rows that stay and show another bookmark now; past a few ranges, told as one.
    constexpr size_t MostRanges = 64;
    std::vector<std::pair<size_t, size_t>> changed;
    for (size_t i = 0; i < kept; ++i) {
        if (m_ids.At(i) == ids[i])
            continue;
        if (!changed.empty() && changed.back().second == i)
            changed.back().second = i + 1;
        else if (changed.size() < MostRanges)
            changed.emplace_back(i, i + 1);
        else {
            changed.back().second = kept;
            break;
        }
    }
    ListIds rewritten(ids);
    // Freed here rather than held while the rows are told.
    ids = {};
    if (rewritten.Size() > m_ids.Size()) {
        beginInsertRows({}, int(m_ids.Size()), int(rewritten.Size() - 1));
        m_ids = std::move(rewritten);
        endInsertRows();
    } else if (rewritten.Size() < m_ids.Size()) {
        beginRemoveRows({}, int(rewritten.Size()), int(m_ids.Size() - 1));
        m_ids = std::move(rewritten);
        endRemoveRows();
    } else {
        m_ids = std::move(rewritten);
    }
    for (const auto& [first, end] : changed)
        emit dataChanged(index(int(first), 0), index(int(end - 1), ColumnCount - 1));
}

void BookmarkListModel::Reread()
{
    Complete();
    m_cache.clear();
    if (!m_ids.Empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

void BookmarkListModel::SetTextBackground(const QColor& color)
{
    m_textBackground = color;
    if (!m_ids.Empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1), {Qt::BackgroundRole});
}

void BookmarkListModel::SetTextColor(const QColor& color)
{
    m_textColor = color;
    if (!m_ids.Empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1), {Qt::ForegroundRole});
}
