#include "BookmarkList.h"

#include "BookmarkEntryPanel.h"
#include "BookmarkListModel.h"
#include "BookmarkListSort.h"
#include "BookmarkListView.h"
#include "BookmarkTexts.h"
#include "BuiltInTexts.h"
#include "CategoryList.h"
#include "FailureExplanation.h"
#include "MainWindow.h"
#include "MessageStyle.h"
#include "ProgramGlobals.h"
#include "RuntimeServices.h"
#include "SearchIndex.h"
#include "StorageNames.h"
#include "WorkProgress.h"

#include <QHeaderView>
#include <QListWidget>
#include <QSignalBlocker>

#include <array>
#include <unordered_set>

namespace {

// A list of them all is read whole before it is shown while the IDs stay below this; beyond,
// the first screens are shown while the rest is read.
constexpr qint64 LongList = 50000;
constexpr int FirstScreens = 512;

} // namespace

BookmarkList::BookmarkList(MainWindow& window, ProgramGlobals& globals, RuntimeServices& services)
    : QObject(&window), m_window(window), m_globals(globals), m_services(services),
      m_bookmarks(window.Bookmarks())
{
}

void BookmarkList::Fill(const QString& category)
{
    RecordTable& database = *m_globals.Database;
    // A long list of them all: the first screen now, the rest read beside the window.
    if (category.isEmpty()) {
        if (RecordStore::IdReader rest = database.IdReaderAside(Tables::Bookmarks);
            rest && database.LargestId(Tables::Bookmarks) > LongList) {
            if (std::optional<std::vector<qint64>> first = database.ReadIds(
                    Tables::Bookmarks, QStringLiteral("1=1 order by ID limit %1").arg(FirstScreens))) {
                m_window.网址框->clearSelection();
                m_bookmarks.RewriteInTwo(std::move(*first), std::move(rest));
                FitColumns();
                SetShowingMatches(false);
                return;
            }
        }
    }
    std::optional<std::vector<qint64>> ids =
        category.isEmpty() ? database.ReadIds(Tables::Bookmarks)
                           : database.ReadIds(Tables::Bookmarks, QStringLiteral("分类=?"), {category});
    // A list that could not be read is said, not shown empty as if the bookmarks were gone. A
    // collection that did not open was said at start.
    if (!ids && database.IsOpen()) {
        TellUnread();
        return;
    }
    if (!ids)
        ids.emplace();
    ShowRows(std::move(*ids));
    FitColumns();
    SetShowingMatches(false);
}

void BookmarkList::TellUnread()
{
    const RecordTable& database = *m_globals.Database;
    const QString text =
        database.IsServer()
            ? FailureExplanation::Server(BookmarkTexts::CannotReadList, database.LastError())
            : FailureExplanation::WithDetail(BookmarkTexts::CannotReadList, database.LastError());
    m_services.ShowMessage(text, MessageStyle::Ok | MessageStyle::ErrorIcon, BookmarkTexts::ErrorTitle,
                           &m_window);
}

void BookmarkList::ShowRows(std::vector<qint64> ids)
{
    // Rows are overwritten in place: a selection kept from the previous list would point at
    // other bookmarks, and a delete would take those.
    m_window.网址框->clearSelection();
    m_bookmarks.Rewrite(std::move(ids));
}

void BookmarkList::Sort(int column, Qt::SortOrder order)
{
    static const std::array<QString, BookmarkListModel::ColumnCount> stored{
        Columns::Name, Columns::Address, Columns::Category, Columns::Remark};
    if (column < 0 || column >= BookmarkListModel::ColumnCount) {
        ShowSortIndicator();
        return;
    }
    // The whole collection is read as it stands rather than through the rows on show, which may
    // still be coming in beside the window.
    const int category = m_window.CategoryPanel().SelectedRow();
    const bool everyRow = !m_showingMatches && category >= 0 &&
                          m_window.列表框_分类->item(category)->text() == BookmarkTexts::ShowAll;
    std::vector<qint64> listed;
    if (!everyRow) {
        listed.reserve(size_t(m_bookmarks.rowCount()));
        for (int row = 0; row < m_bookmarks.rowCount(); ++row)
            listed.push_back(m_bookmarks.IdAt(row));
    }
    bool unread = false;
    std::optional<std::vector<qint64>> ordered =
        BookmarkListSort::OrderOfColumn(&m_window, *m_globals.Database, stored[size_t(column)],
                                        std::move(listed), everyRow, order, m_window.ProgressDelay(), unread);
    if (!ordered) {
        ShowSortIndicator();
        if (unread)
            TellUnread();
        return;
    }
    // The rows move, the bookmark shown stays: what the user typed meanwhile is left alone.
    RewriteKeepingSelection([&] { m_bookmarks.RewriteInOrder(std::move(*ordered), column, order); });
    ShowSortIndicator();
    if (const QModelIndex current = m_window.网址框->selectionModel()->currentIndex(); current.isValid())
        m_window.网址框->scrollTo(current);
}

void BookmarkList::RewriteKeepingSelection(const std::function<void()>& rewrite)
{
    QItemSelectionModel* selection = m_window.网址框->selectionModel();
    std::unordered_set<qint64> selectedIds;
    for (const QModelIndex& index : selection->selectedRows())
        selectedIds.insert(m_bookmarks.IdAt(index.row()));
    const QModelIndex current = selection->currentIndex();
    const qint64 currentId = current.isValid() ? m_bookmarks.IdAt(current.row()) : 0;

    m_followingOthers = true;
    selection->clear();
    rewrite();
    QItemSelection kept;
    int currentRow = -1;
    if (!selectedIds.empty() || currentId != 0) {
        for (int row = 0; row < m_bookmarks.rowCount(); ++row) {
            const qint64 id = m_bookmarks.IdAt(row);
            if (selectedIds.count(id))
                kept.select(m_bookmarks.index(row, 0),
                            m_bookmarks.index(row, BookmarkListModel::ColumnCount - 1));
            if (id == currentId)
                currentRow = row;
        }
    }
    if (currentRow >= 0)
        selection->setCurrentIndex(m_bookmarks.index(currentRow, 0), QItemSelectionModel::NoUpdate);
    selection->select(kept, QItemSelectionModel::Select);
    m_followingOthers = false;
}

void BookmarkList::ShowSortIndicator()
{
    QHeaderView* header = m_window.网址框->horizontalHeader();
    const QSignalBlocker blocker(header);
    header->setSortIndicator(m_bookmarks.SortColumn(), m_bookmarks.SortOrder());
    header->viewport()->update();
}

int BookmarkList::CurrentRow() const
{
    const QModelIndex current = m_window.网址框->selectionModel()->currentIndex();
    if (!current.isValid() || !m_window.网址框->selectionModel()->isRowSelected(current.row(), {}))
        return -1;
    return current.row();
}

QList<int> BookmarkList::SelectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& index : m_window.网址框->selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void BookmarkList::SetShowingMatches(bool matches)
{
    m_showingMatches = matches;
    // The caption says when the list is a search's, and how long it is.
    m_window.setWindowTitle(matches ? BuiltInTexts::Caption() +
                                          BookmarkTexts::SearchResultsCaption.arg(m_bookmarks.rowCount())
                                    : BuiltInTexts::Caption());
}

void BookmarkList::FindInNames()
{
    QString text;
    if (m_services.InputBox(BookmarkTexts::FindNamePrompt, {}, {}, text, &m_window))
        ShowMatches(Columns::Name, text);
}

void BookmarkList::FindInAddresses()
{
    QString text;
    if (m_services.InputBox(BookmarkTexts::FindAddressPrompt, {}, {}, text, &m_window))
        ShowMatches(Columns::Address, text);
}

std::optional<std::vector<qint64>> BookmarkList::MatchingIds(const QString& column, const QString& text)
{
    return BookmarkCollection(*m_globals.Database).Matching(column, text);
}

BookmarkList::Matches BookmarkList::MatchingIdsAside(const QString& column, const QString& text)
{
    RecordTable& database = *m_globals.Database;
    if (database.IsServer())
        return {MatchingIds(column, text), false};
    // A text the index cannot answer, or one found in a million rows, reads for seconds: on a
    // connection of its own beside the window, with progress and 取消.
    return WorkProgress::RunAsideToEnd<Matches>(
        &m_window, BookmarkTexts::Searching, m_window.ProgressDelay(),
        [path = database.Path(), column, text](const std::atomic<bool>& stop) {
            RecordTable aside;
            if (!aside.Open(path))
                return Matches{};
            if (aside.Store())
                aside.Store()->StopWhen(&stop);
            Matches found{BookmarkCollection(aside).Matching(column, text), false};
            found.stopped = stop.load();
            return found;
        });
}

void BookmarkList::ShowMatches(const QString& column, const QString& text)
{
    RecordTable& database = *m_globals.Database;
    if (!text.contains(QChar(0)) && !SearchIndex::Exists(database)) {
        // A file an older qavex made has no index: once, every row goes into it (seconds for a
        // million rows), so on a connection of its own beside the window. Cancelled, the building
        // stops where it is and leaves nothing behind (waited for until it has let go of the file),
        // and this search scans.
        WorkProgress::RunAsideToEnd<bool>(&m_window, BookmarkTexts::IndexingBookmarks,
                                          m_window.ProgressDelay(),
                                          [path = database.Path()](const std::atomic<bool>& stop) {
                                              RecordTable aside;
                                              if (!aside.Open(path))
                                                  return false;
                                              if (aside.Store())
                                                  aside.Store()->StopWhen(&stop);
                                              return SearchIndex::Ensure(aside);
                                          });
    }
    auto [ids, stopped] = MatchingIdsAside(column, text);
    if (stopped)
        return;
    if (!ids) {
        TellUnread();
        return;
    }
    m_matchColumn = column;
    m_matchText = text;
    m_window.EntryPanel().ForgetShown();
    ShowRows(std::move(*ids));
    FitColumns();
    // Until a category is chosen, even the one still selected, the list shows matches.
    SetShowingMatches(true);
    // An empty result must not look like an empty collection.
    if (m_bookmarks.rowCount() == 0)
        m_services.ShowMessage(BookmarkTexts::NoMatches, MessageStyle::Ok | MessageStyle::InformationIcon, {},
                               &m_window);
}

void BookmarkList::FitColumns()
{
    QTableView* view = m_window.网址框;
    int used = 0;
    for (int column = 0; column < BookmarkListModel::ColumnCount; ++column) {
        // An empty list (an empty search) would squeeze a column to its caption.
        if (m_bookmarks.rowCount() > 0)
            view->resizeColumnToContents(column);
        else
            view->setColumnWidth(column, DesignedColumnWidths[column]);
        used += view->columnWidth(column);
    }
    const int left = view->viewport()->width() - used;
    if (left > 0) {
        const int last = BookmarkListModel::ColumnCount - 1;
        view->setColumnWidth(last, view->columnWidth(last) + left);
    }
}

void BookmarkList::Follow(const QString& category)
{
    RecordTable& database = *m_globals.Database;
    std::optional<std::vector<qint64>> read;
    if (m_showingMatches)
        read = MatchingIds(m_matchColumn, m_matchText);
    else
        read = category.isEmpty() ? database.ReadIds(Tables::Bookmarks)
                                  : database.ReadIds(Tables::Bookmarks, QStringLiteral("分类=?"), {category});
    // Unread, the rows on show stay: a lost server is told by its own notice.
    if (!read)
        return;
    RewriteKeepingSelection([&] {
        m_bookmarks.Rewrite(std::move(*read));
        m_bookmarks.Reread();
    });
    FitColumns();
}
