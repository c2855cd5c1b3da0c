// MainWindow: the entry panel, and deleting and clearing bookmarks.
#include "MainWindow.h"

#include "AddressCheck.h"
#include "BookmarkListView.h"

#include "FailureExplanation.h"
#include "Placement.h"
#include "ServerLink.h"

#include "AccountDialog.h"
#include "BookmarkListModel.h"
#include "BookmarkTexts.h"
#include "CollectionClearing.h"
#include "DatabaseBackup.h"
#include "DatabaseFile.h"
#include "PasswordAccess.h"
#include "ProgramGlobals.h"
#include "RuntimeServices.h"
#include "StorageNames.h"
#include "WorkProgress.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>

#include <optional>

BookmarkRecord MainWindow::EnteredBookmark() const
{
    BookmarkRecord bookmark;
    bookmark.name = 网站名框->text();
    bookmark.address = 地址框->text();
    bookmark.category = 类型框->currentText();
    bookmark.remark = 备注框->text();
    return bookmark;
}

void MainWindow::AddFromEntryPanel()
{
    if (!AddBookmark(EnteredBookmark()))
        return;
    网站名框->clear();
    地址框->clear();
    网站名框->setFocus();
}

bool MainWindow::AddBookmark(const BookmarkRecord& b)
{
    const bool hasSecrets =
        !b.account.isEmpty() && (!b.password.isEmpty() || !b.otpSecret.trimmed().isEmpty());
    PasswordAccess access(*m_globals.Vault, m_services, this);
    // The primary password is asked before the transaction, not in the middle of it.
    if (hasSecrets && !access.ReadyToSeal())
        return false;
    const BookmarkCollection::Outcome added =
        BookmarkCollection(*m_globals.Database)
            .Add(b, [&access](const QString& plain, const SealPlace& place) {
                return access.Seal(plain, place);
            });
    if (!added.Done()) {
        TellUndone(added);
        return false;
    }
    m_bookmarks->AppendRow({{b.name, b.address, b.category, b.remark}, !b.account.isEmpty(), added.id});
    FitColumns();
    EnsureCategory(b.category);
    return true;
}

void MainWindow::TellUndone(const BookmarkCollection::Outcome& outcome, QWidget* owner)
{
    using Refusal = BookmarkCollection::Refusal;
    QWidget* const shownOn = owner ? owner : this;
    if (outcome.result == BookmarkCollection::Result::NotStored) {
        ReportRefusedChange(outcome.words);
        return;
    }
    switch (outcome.refusal) {
    case Refusal::None:
    case Refusal::NotSealed: // the sealing said why
        return;
    case Refusal::FieldsMissing:
        m_services.ShowMessage(outcome.words, MessageStyle::Ok, {}, shownOn);
        return;
    case Refusal::AddressNotOpenable:
    case Refusal::BlankCategory:
        m_services.ShowMessage(outcome.words, MessageStyle::Ok | MessageStyle::WarningIcon, {}, shownOn);
        return;
    case Refusal::AlreadyStored:
        m_services.ShowMessage(outcome.words, MessageStyle::Ok | MessageStyle::ErrorIcon,
                               BookmarkTexts::ErrorTitle, shownOn);
        return;
    case Refusal::Gone:
        m_services.ShowMessage(outcome.words, MessageStyle::Ok | MessageStyle::WarningIcon,
                               BookmarkTexts::ErrorTitle, shownOn);
        return;
    }
}

void MainWindow::ReportRefusedChange(const QString& failure)
{
    const RecordTable& database = *m_globals.Database;
    // A server away is said at every act that needed it; the watch's message for a loss this act
    // found is this one.
    if (database.IsServer() && (database.ConnectionLost() || !database.IsOpen())) {
        m_serverLink->LossToldByAct();
        m_services.ShowMessage(
            FailureExplanation::Server(BookmarkTexts::CannotReachServer, database.LastError()),
            MessageStyle::Ok | MessageStyle::ErrorIcon, BookmarkTexts::ErrorTitle, this);
        return;
    }
    // Another machine stored the same address a moment before; the server keeps one.
    if (database.LastFailureWasDuplicate()) {
        m_services.ShowMessage(BookmarkTexts::AlreadyBookmarked, MessageStyle::Ok | MessageStyle::ErrorIcon,
                               BookmarkTexts::ErrorTitle, this);
        return;
    }
    // The server's own reason (a role that may not insert, say) follows ours.
    const QString said =
        database.IsServer() ? FailureExplanation::ServerRefusal(failure, database.LastError()) : failure;
    m_services.ShowMessage(said, MessageStyle::Ok | MessageStyle::ErrorIcon, BookmarkTexts::ErrorTitle, this);
}

bool MainWindow::ReportGoneRow()
{
    if (m_globals.Database->RowsChanged() > 0)
        return false;
    // Deleted on another machine a moment before: what the user typed stays to be added again.
    m_services.ShowMessage(BookmarkTexts::BookmarkGone, MessageStyle::Ok | MessageStyle::WarningIcon,
                           BookmarkTexts::ErrorTitle, this);
    return true;
}

void MainWindow::EnsureCategory(const QString& category)
{
    if (BookmarkCollection(*m_globals.Database).EnsureCategory(category))
        ShowNewCategory(category);
}

void MainWindow::ShowNewCategory(const QString& category)
{
    // Before "显示全部"; after a clear the list has none, and names go at the end in their order.
    // The selection moves along with the rows it is on; nothing asks for the bookmarks again.
    const QSignalBlocker blocker(列表框_分类);
    const int count = 列表框_分类->count();
    if (count > 0 && 列表框_分类->item(count - 1)->text() == BookmarkTexts::ShowAll)
        列表框_分类->insertItem(count - 1, category);
    else
        列表框_分类->addItem(category);
    类型框->addItem(category);
}

void MainWindow::ModifyCurrentBookmark()
{
    const int row = CurrentRow();
    if (row < 0) {
        m_services.ShowMessage(BookmarkTexts::SelectRecordToModify, MessageStyle::Ok, {}, this);
        return;
    }
    const BookmarkRecord bookmark = EnteredBookmark();
    if (bookmark.name.isEmpty() || bookmark.address.isEmpty()) {
        m_services.ShowMessage(BookmarkTexts::NameAndAddressRequired, MessageStyle::Ok, {}, this);
        return;
    }
    const QString oldCategory = m_bookmarks->Cell(row, BookmarkListModel::CategoryColumn);
    const qint64 id = RowId(row);
    if (!ChangeBookmarkRow(id, {Columns::Name, Columns::Address, Columns::Category, Columns::Remark},
                           {bookmark.name, bookmark.address, bookmark.category, bookmark.remark}, this))
        return;
    ShowModifiedBookmark(row, oldCategory, bookmark, m_bookmarks->RowAt(row).hasLogin);
}

bool MainWindow::ChangeBookmarkRow(qint64 id, const QStringList& columns, const QVariantList& values,
                                   QWidget* owner)
{
    PasswordVault& vault = *m_globals.Vault;
    const BookmarkCollection::Outcome outcome =
        BookmarkCollection(*m_globals.Database).Change(id, columns, values, vault, [&] {
            return PasswordAccess(vault, m_services, owner).Unlock();
        });
    if (outcome.Done())
        return true;
    using Refusal = BookmarkCollection::Refusal;
    if (outcome.refusal == Refusal::AlreadyStored) {
        m_services.ShowMessage(outcome.words, MessageStyle::Ok, {}, owner);
    } else if (outcome.refusal == Refusal::NotSealed && outcome.vault != VaultError::None) {
        PasswordAccess(vault, m_services, owner).Tell(outcome.vault, true);
    } else if (outcome.refusal == Refusal::NotSealed) {
        m_services.ShowMessage(outcome.words, MessageStyle::Ok | MessageStyle::ErrorIcon,
                               BookmarkTexts::ErrorTitle, owner);
    } else {
        // Deleted on another machine a moment before: what the user typed stays to be added again.
        TellUndone(outcome, owner);
    }
    return false;
}

qint64 MainWindow::RowId(int row) const
{
    const BookmarkListModel::Row& shown = m_bookmarks->RowAt(row);
    if (shown.id > 0)
        return shown.id;
    // A row whose ID was not known: the bookmark of its address, if it is still there.
    return BookmarkCollection(*m_globals.Database)
        .IdOf(shown.cells[BookmarkListModel::AddressColumn])
        .value_or(0);
}

void MainWindow::ShowModifiedBookmark(int row, const QString& oldCategory, const BookmarkRecord& b,
                                      bool hasLogin)
{
    if (b.category == oldCategory) {
        m_bookmarks->SetRow(
            row, {{b.name, b.address, b.category, b.remark}, hasLogin, m_bookmarks->RowAt(row).id});
        FitColumns();
    } else {
        // The bookmark no longer belongs to the category on show.
        m_bookmarks->RemoveRow(row);
        EnsureCategory(b.category);
    }
}

void MainWindow::LoadCurrentBookmark()
{
    const int row = CurrentRow();
    // A change made elsewhere leaves what the user is typing alone.
    if (row < 0 || m_followingOthers)
        return;
    if (m_accountDialog) {
        m_accountDialog->Refill();
        return;
    }
    网站名框->setText(m_bookmarks->Cell(row, BookmarkListModel::NameColumn));
    地址框->setText(m_bookmarks->Cell(row, BookmarkListModel::AddressColumn));
    类型框->setCurrentText(m_bookmarks->Cell(row, BookmarkListModel::CategoryColumn));
    备注框->setText(m_bookmarks->Cell(row, BookmarkListModel::RemarkColumn));
    m_shownEntry = {网站名框->text(), 地址框->text(), 备注框->text()};
}

void MainWindow::EnterFromEntryPanel()
{
    if (CurrentRow() >= 0 && m_shownEntry.size() == 3 && 地址框->text() == m_shownEntry[1])
        ModifyCurrentBookmark();
    else
        AddFromEntryPanel();
}

void MainWindow::ForgetShownEntry()
{
    // A bookmark of the list that goes would otherwise stay in the fields, and 修改 would find no
    // row for it; what the user typed or changed stays.
    const QStringList fields{网站名框->text(), 地址框->text(), 备注框->text()};
    if (!m_shownEntry.isEmpty() && fields == m_shownEntry) {
        网站名框->clear();
        地址框->clear();
        备注框->clear();
    }
    m_shownEntry.clear();
}

void MainWindow::OpenAccountDialog()
{
    if (!m_accountDialog)
        m_accountDialog = new AccountDialog(*this);
    ShowInFront(m_accountDialog);
}

void MainWindow::DeleteSelectedBookmarks()
{
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty()) {
        m_services.ShowMessage(BookmarkTexts::SelectBookmarksToDelete, MessageStyle::Ok, {}, this);
        return;
    }
    if (m_services.ShowMessage(BookmarkTexts::ConfirmDelete, MessageStyle::YesNo | MessageStyle::QuestionIcon,
                               BookmarkTexts::QuestionTitle, this) != MessageAnswer::Yes)
        return;

    QList<int> descending(rows.crbegin(), rows.crend());
    QList<qint64> ids;
    for (const int row : descending)
        ids.append(RowId(row));
    QList<qint64> went;
    const BookmarkCollection::Outcome outcome = BookmarkCollection(*m_globals.Database).Delete(ids, &went);
    const QSet<qint64> wentIds(went.cbegin(), went.cend());
    QList<int> deleted; // descending
    QStringList addresses;
    for (int i = 0; i < descending.size(); ++i) {
        if (wentIds.contains(ids[i])) {
            deleted.append(descending[i]);
            addresses.append(m_bookmarks->Cell(descending[i], BookmarkListModel::AddressColumn));
        }
    }
    if (!outcome.Done())
        ReportRefusedChange(outcome.words);
    if (deleted.isEmpty())
        return;
    m_bookmarks->RemoveRows(deleted);
    ForgetDeletedEntry(addresses);
}

void MainWindow::ForgetDeletedEntry(const QStringList& deletedAddresses)
{
    // Modify would otherwise write to a bookmark that is no longer there.
    if (!地址框->text().isEmpty() && deletedAddresses.contains(地址框->text())) {
        网站名框->clear();
        地址框->clear();
        备注框->clear();
    }
}
