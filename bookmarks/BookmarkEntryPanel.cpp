#include "BookmarkEntryPanel.h"

#include "AccountDialog.h"
#include "BookmarkCollection.h"
#include "BookmarkListModel.h"
#include "BookmarkTexts.h"
#include "MainWindow.h"
#include "ProgramGlobals.h"
#include "RuntimeServices.h"
#include "StorageNames.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSet>

BookmarkEntryPanel::BookmarkEntryPanel(MainWindow& window, ProgramGlobals& globals, RuntimeServices& services)
    : QObject(&window), m_window(window), m_globals(globals), m_services(services)
{
}

BookmarkRecord BookmarkEntryPanel::Entered() const
{
    BookmarkRecord bookmark;
    bookmark.name = m_window.网站名框->text();
    bookmark.address = m_window.地址框->text();
    bookmark.category = m_window.类型框->currentText();
    bookmark.remark = m_window.备注框->text();
    return bookmark;
}

void BookmarkEntryPanel::Add()
{
    if (!m_window.AddBookmark(Entered()))
        return;
    m_window.网站名框->clear();
    m_window.地址框->clear();
    m_window.网站名框->setFocus();
}

void BookmarkEntryPanel::ModifyCurrent()
{
    const int row = m_window.CurrentRow();
    if (row < 0) {
        m_services.ShowMessage(BookmarkTexts::SelectRecordToModify, MessageStyle::Ok, {}, &m_window);
        return;
    }
    const BookmarkRecord bookmark = Entered();
    if (bookmark.name.isEmpty() || bookmark.address.isEmpty()) {
        m_services.ShowMessage(BookmarkTexts::NameAndAddressRequired, MessageStyle::Ok, {}, &m_window);
        return;
    }
    BookmarkListModel& list = m_window.Bookmarks();
    const QString oldCategory = list.Cell(row, BookmarkListModel::CategoryColumn);
    const qint64 id = RowId(row);
    if (!m_window.ChangeBookmarkRow(id, {Columns::Name, Columns::Address, Columns::Category, Columns::Remark},
                                    {bookmark.name, bookmark.address, bookmark.category, bookmark.remark},
                                    &m_window))
        return;
    m_window.ShowModifiedBookmark(row, oldCategory, bookmark, list.RowAt(row).hasLogin);
}

qint64 BookmarkEntryPanel::RowId(int row) const
{
    const BookmarkListModel::Row& shown = m_window.Bookmarks().RowAt(row);
    if (shown.id > 0)
        return shown.id;
    // A row whose ID was not known: the bookmark of its address, if it is still there.
    return BookmarkCollection(*m_globals.Database)
        .IdOf(shown.cells[BookmarkListModel::AddressColumn])
        .value_or(0);
}

void BookmarkEntryPanel::LoadCurrent()
{
    const int row = m_window.CurrentRow();
    // A change made elsewhere leaves what the user is typing alone.
    if (row < 0 || m_window.FollowingOthers())
        return;
    if (AccountDialog* dialog = m_window.OpenedAccountDialog()) {
        dialog->Refill();
        return;
    }
    const BookmarkListModel& list = m_window.Bookmarks();
    m_window.网站名框->setText(list.Cell(row, BookmarkListModel::NameColumn));
    m_window.地址框->setText(list.Cell(row, BookmarkListModel::AddressColumn));
    m_window.类型框->setCurrentText(list.Cell(row, BookmarkListModel::CategoryColumn));
    m_window.备注框->setText(list.Cell(row, BookmarkListModel::RemarkColumn));
    m_shown = {m_window.网站名框->text(), m_window.地址框->text(), m_window.备注框->text()};
}

void BookmarkEntryPanel::Enter()
{
    if (m_window.CurrentRow() >= 0 && m_shown.size() == 3 && m_window.地址框->text() == m_shown[1])
        ModifyCurrent();
    else
        Add();
}

void BookmarkEntryPanel::ForgetShown()
{
    const QStringList fields{m_window.网站名框->text(), m_window.地址框->text(), m_window.备注框->text()};
    if (!m_shown.isEmpty() && fields == m_shown) {
        m_window.网站名框->clear();
        m_window.地址框->clear();
        m_window.备注框->clear();
    }
    m_shown.clear();
}

void BookmarkEntryPanel::DeleteSelected()
{
    const QList<int> rows = m_window.SelectedRows();
    if (rows.isEmpty()) {
        m_services.ShowMessage(BookmarkTexts::SelectBookmarksToDelete, MessageStyle::Ok, {}, &m_window);
        return;
    }
    if (m_services.ShowMessage(BookmarkTexts::ConfirmDelete, MessageStyle::YesNo | MessageStyle::QuestionIcon,
                               BookmarkTexts::QuestionTitle, &m_window) != MessageAnswer::Yes)
        return;

    QList<int> descending(rows.crbegin(), rows.crend());
    QList<qint64> ids;
    for (const int row : descending)
        ids.append(RowId(row));
    QList<qint64> went;
    const BookmarkCollection::Outcome outcome = BookmarkCollection(*m_globals.Database).Delete(ids, &went);
    const QSet<qint64> wentIds(went.cbegin(), went.cend());
    BookmarkListModel& list = m_window.Bookmarks();
    QList<int> deleted; // descending
    QStringList addresses;
    for (int i = 0; i < descending.size(); ++i) {
        if (wentIds.contains(ids[i])) {
            deleted.append(descending[i]);
            addresses.append(list.Cell(descending[i], BookmarkListModel::AddressColumn));
        }
    }
    if (!outcome.Done())
        m_window.ReportRefusedChange(outcome.words);
    if (deleted.isEmpty())
        return;
    list.RemoveRows(deleted);
    ForgetDeleted(addresses);
}

void BookmarkEntryPanel::ForgetDeleted(const QStringList& deletedAddresses)
{
    // 修改 would otherwise write to a bookmark that is no longer there.
    if (!m_window.地址框->text().isEmpty() && deletedAddresses.contains(m_window.地址框->text())) {
        m_window.网站名框->clear();
        m_window.地址框->clear();
        m_window.备注框->clear();
    }
}
