// MainWindow: the category list and the bookmark list it selects.
#include "MainWindow.h"

#include "BookmarkEntryPanel.h"

#include "BookmarkListView.h"

#include "FailureExplanation.h"

#include "BookmarkListModel.h"
#include "BookmarkListSort.h"
#include "BookmarkTexts.h"
#include "BuiltInTexts.h"
#include "MessageStyle.h"
#include "ProgramGlobals.h"
#include "RuntimeServices.h"
#include "SettingsKeys.h"
#include "StorageNames.h"
#include "TextNumber.h"

#include <QComboBox>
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

void MainWindow::FillCategoryList()
{
    RecordTable& database = *m_globals.Database;
    const int remembered = TextToInteger(m_globals.Settings().Read(Settings::CurrentCategory));

    for (const QStringList& row : database.ReadRows(Tables::Categories, {Columns::CategoryName}, {})) {
        列表框_分类->addItem(row[0]);
        类型框->addItem(row[0]);
    }
    列表框_分类->addItem(BookmarkTexts::ShowAll);

    {
        // ShowCategory runs once, below, not also for the selection made here.
        const QSignalBlocker blocker(列表框_分类);
        const int row = remembered == -1 ? 列表框_分类->count() - 1 : remembered;
        if (row >= 0 && row < 列表框_分类->count())
            列表框_分类->setCurrentRow(row);
    }
    ShowCategory();
}

void MainWindow::ShowCategory()
{
    const int row = SelectedCategoryRow();
    if (row < 0)
        return;
    const QString text = 列表框_分类->item(row)->text();
    m_entry->ForgetShown();
    if (text != BookmarkTexts::ShowAll)
        类型框->setCurrentText(text);
    FillBookmarkList(text == BookmarkTexts::ShowAll ? QString() : text);
}

void MainWindow::FillBookmarkList(const QString& category)
{
    RecordTable& database = *m_globals.Database;
    // A long list of them all: the first screen now, the rest read beside the window.
    if (category.isEmpty()) {
        if (RecordStore::IdReader rest = database.IdReaderAside(Tables::Bookmarks);
            rest && database.LargestId(Tables::Bookmarks) > LongList) {
            if (std::optional<std::vector<qint64>> first = database.ReadIds(
                    Tables::Bookmarks, QStringLiteral("1=1 order by ID limit %1").arg(FirstScreens))) {
                网址框->clearSelection();
                m_bookmarks->RewriteInTwo(std::move(*first), std::move(rest));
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
        TellListUnread();
        return;
    }
    if (!ids)
        ids.emplace();
    ShowRows(std::move(*ids));
    FitColumns();
    SetShowingMatches(false);
}

void MainWindow::TellListUnread()
{
    const RecordTable& database = *m_globals.Database;
    const QString text =
        database.IsServer()
            ? FailureExplanation::Server(BookmarkTexts::CannotReadList, database.LastError())
            : FailureExplanation::WithDetail(BookmarkTexts::CannotReadList, database.LastError());
    m_services.ShowMessage(text, MessageStyle::Ok | MessageStyle::ErrorIcon, BookmarkTexts::ErrorTitle, this);
}

void MainWindow::ShowRows(std::vector<qint64> ids)
{
    // Rows are overwritten in place: a selection kept from the previous list would point at
    // other bookmarks, and a delete would take those.
    网址框->clearSelection();
    m_bookmarks->Rewrite(std::move(ids));
}

void MainWindow::SortList(int column, Qt::SortOrder order)
{
    static const std::array<QString, BookmarkListModel::ColumnCount> stored{
        Columns::Name, Columns::Address, Columns::Category, Columns::Remark};
    if (column < 0 || column >= BookmarkListModel::ColumnCount) {
        ShowSortIndicator();
        return;
    }
    // The whole collection is read as it stands rather than through the rows on show, which may
    // still be coming in beside the window.
    const int category = SelectedCategoryRow();
    const bool everyRow =
        !m_showingMatches && category >= 0 && 列表框_分类->item(category)->text() == BookmarkTexts::ShowAll;
    std::vector<qint64> listed;
    if (!everyRow) {
        listed.reserve(size_t(m_bookmarks->rowCount()));
        for (int row = 0; row < m_bookmarks->rowCount(); ++row)
            listed.push_back(m_bookmarks->IdAt(row));
    }
    bool unread = false;
    std::optional<std::vector<qint64>> ordered =
        BookmarkListSort::OrderOfColumn(this, *m_globals.Database, stored[size_t(column)], std::move(listed),
                                        everyRow, order, m_progressDelayMs, unread);
    if (!ordered) {
        ShowSortIndicator();
        if (unread)
            TellListUnread();
        return;
    }
    // The rows move, the bookmark shown stays: what the user typed meanwhile is left alone.
    RewriteKeepingSelection([&] { m_bookmarks->RewriteInOrder(std::move(*ordered), column, order); });
    ShowSortIndicator();
    if (const QModelIndex current = 网址框->selectionModel()->currentIndex(); current.isValid())
        网址框->scrollTo(current);
}

void MainWindow::RewriteKeepingSelection(const std::function<void()>& rewrite)
{
    QItemSelectionModel* selection = 网址框->selectionModel();
    std::unordered_set<qint64> selectedIds;
    for (const QModelIndex& index : selection->selectedRows())
        selectedIds.insert(m_bookmarks->IdAt(index.row()));
    const QModelIndex current = selection->currentIndex();
    const qint64 currentId = current.isValid() ? m_bookmarks->IdAt(current.row()) : 0;

    m_followingOthers = true;
    selection->clear();
    rewrite();
    QItemSelection kept;
    int currentRow = -1;
    if (!selectedIds.empty() || currentId != 0) {
        for (int row = 0; row < m_bookmarks->rowCount(); ++row) {
            const qint64 id = m_bookmarks->IdAt(row);
            if (selectedIds.count(id))
                kept.select(m_bookmarks->index(row, 0),
                            m_bookmarks->index(row, BookmarkListModel::ColumnCount - 1));
            if (id == currentId)
                currentRow = row;
        }
    }
    if (currentRow >= 0)
        selection->setCurrentIndex(m_bookmarks->index(currentRow, 0), QItemSelectionModel::NoUpdate);
    selection->select(kept, QItemSelectionModel::Select);
    m_followingOthers = false;
}

void MainWindow::ShowSortIndicator()
{
    QHeaderView* header = 网址框->horizontalHeader();
    const QSignalBlocker blocker(header);
    header->setSortIndicator(m_bookmarks->SortColumn(), m_bookmarks->SortOrder());
    header->viewport()->update();
}

int MainWindow::CurrentRow() const
{
    const QModelIndex current = 网址框->selectionModel()->currentIndex();
    if (!current.isValid() || !网址框->selectionModel()->isRowSelected(current.row(), {}))
        return -1;
    return current.row();
}

QList<int> MainWindow::SelectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& index : 网址框->selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

int MainWindow::SelectedCategoryRow() const
{
    const QModelIndexList selected = 列表框_分类->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void MainWindow::SetShowingMatches(bool matches)
{
    m_showingMatches = matches;
    // The caption says when the list is a search's, and how long it is.
    setWindowTitle(matches ? BuiltInTexts::Caption() +
                                 BookmarkTexts::SearchResultsCaption.arg(m_bookmarks->rowCount())
                           : BuiltInTexts::Caption());
}
