// MainWindow: adding and changing bookmarks through the collection, for the entry panel and the
// dialogs, and saying what the collection refused.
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

void MainWindow::OpenAccountDialog()
{
    if (!m_accountDialog)
        m_accountDialog = new AccountDialog(*this);
    ShowInFront(m_accountDialog);
}
