#include "CategoryActions.h"

#include "BookmarkEntryPanel.h"

#include "MainWindow.h"

#include "BookmarkListView.h"

#include "BookmarkListModel.h"
#include "BookmarkTexts.h"
#include "ChangeCategoryDialog.h"
#include "DatabaseBackup.h"
#include "ProgramGlobals.h"
#include "RuntimeServices.h"
#include "StorageNames.h"
#include "WorkProgress.h"

#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QSignalBlocker>

void CategoryActions::RenameCategory()
{
    const int row = m_window.SelectedCategoryRow();
    if (row < 0) {
        m_services.ShowMessage(BookmarkTexts::SelectCategoryToRename, MessageStyle::Ok, {}, &m_window);
        return;
    }
    const QString oldName = m_window.列表框_分类->item(row)->text();
    // "显示全部" is an entry of the list but stands for all categories together, so there is nothing
    // to rename.
    if (oldName == BookmarkTexts::ShowAll)
        return;
    // Cancelling and confirming an empty text both end quietly; a text of spaces alone gets a
    // warning below.
    QString newName;
    if (!m_services.InputBox(BookmarkTexts::NewCategoryPrompt, {}, {}, newName, &m_window) ||
        newName.isEmpty())
        return;
    if (newName.trimmed().isEmpty()) {
        m_services.ShowMessage(BookmarkTexts::BlankCategoryName, MessageStyle::Ok | MessageStyle::WarningIcon,
                               {}, &m_window);
        return;
    }

    if (newName == oldName)
        return;
    BookmarkCollection collection(*m_globals.Database);
    // A name already in the list takes the bookmarks in, only when the user says so.
    const bool merging = collection.CategoryExists(newName);
    // The question is asked only when merging, and any answer but Yes leaves both categories as
    // they were.
    if (merging && m_services.ShowMessage(BookmarkTexts::MergeCategoriesQuestion.arg(newName, oldName),
                                          MessageStyle::YesNo | MessageStyle::QuestionIcon |
                                              MessageStyle::SecondIsDefault,
                                          BookmarkTexts::QuestionTitle, &m_window) != MessageAnswer::Yes)
        return;
    if (const BookmarkCollection::Outcome renamed = collection.RenameCategory(oldName, newName);
        !renamed.Done()) {
        m_services.ShowMessage(renamed.words, MessageStyle::Ok | MessageStyle::ErrorIcon,
                               BookmarkTexts::ErrorTitle, &m_window);
        return;
    }
    // -1 when the box does not offer the old name; the tests on offered below then leave its
    // entries alone.
    const int offered = m_window.类型框->findText(oldName);
    if (merging) {
        if (offered >= 0)
            m_window.类型框->removeItem(offered);
        m_window.类型框->setCurrentText(newName);
        // Signals are blocked while the old row goes and the target is selected, so no handler of
        // the list reacts to a half-changed state; ShowCategory() then loads the target.
        const QSignalBlocker blocker(m_window.列表框_分类);
        delete m_window.列表框_分类->takeItem(row);
        const QList<QListWidgetItem*> found = m_window.列表框_分类->findItems(newName, Qt::MatchExactly);
        if (!found.isEmpty())
            m_window.列表框_分类->setCurrentItem(found.first());
        m_window.ShowCategory();
        return;
    }
    m_window.列表框_分类->item(row)->setText(newName);
    if (offered >= 0)
        m_window.类型框->setItemText(offered, newName);
    // The box may hold the old name as its text without having an entry of that name, so the text
    // is compared separately.
    if (m_window.类型框->currentText() == oldName)
        m_window.类型框->setCurrentText(newName);
    // Only the rows of the renamed category show the new name ("显示全部" holds others too).
    m_window.Bookmarks().Reread();
}

void CategoryActions::DeleteCategory()
{
    const int row = m_window.SelectedCategoryRow();
    if (row < 0) {
        m_services.ShowMessage(BookmarkTexts::SelectCategoryToDelete, MessageStyle::Ok, {}, &m_window);
        return;
    }
    const QString name = m_window.列表框_分类->item(row)->text();
    if (name == BookmarkTexts::ShowAll)
        return;
    RecordTable& database = *m_globals.Database;
    QStringList going;
    database.ReadColumn(going, Tables::Bookmarks, Columns::Address, QStringLiteral("分类=?"), {name});
    // Bookmarks deleted by mistake can be had back from the copy, as after 清空数据.
    const QString backupBase = BackupBase(database, m_services.ProgramDirectory());
    const QString backup = QDir::toNativeSeparators(BackupPath(backupBase));
    if (m_services.ShowMessage(
            BookmarkTexts::ConfirmDeleteCategory + u'\n' +
                BookmarkTexts::CategoryBookmarksGoToo.arg(going.size()) +
                (going.isEmpty() ? QString() : BookmarkTexts::CategoryBackupWhere.arg(backup)),
            MessageStyle::YesNo | MessageStyle::QuestionIcon | MessageStyle::SecondIsDefault,
            BookmarkTexts::QuestionTitleColon, &m_window) != MessageAnswer::Yes)
        return;
    if (!going.isEmpty() && !BackUpBesideTheWindow(backupBase)) {
        m_services.ShowMessage(BookmarkTexts::CategoryBackupFailed.arg(backup),
                               MessageStyle::Ok | MessageStyle::ErrorIcon, BookmarkTexts::ErrorTitle,
                               &m_window);
        return;
    }

    if (!database.BeginTransaction() ||
        !database.Delete(Tables::Bookmarks, QStringLiteral("分类=?"), {name}) ||
        !database.Delete(Tables::Categories, QStringLiteral("分类名=?"), {name}) || !database.Commit()) {
        database.Rollback();
        m_services.ShowMessage(BookmarkTexts::DeleteCategoryFailed,
                               MessageStyle::Ok | MessageStyle::ErrorIcon, BookmarkTexts::ErrorTitle,
                               &m_window);
        return;
    }
    m_window.Bookmarks().RemoveAll();
    m_window.EntryPanel().ForgetDeleted(going);
    const int offered = m_window.类型框->findText(name);
    if (offered >= 0)
        m_window.类型框->removeItem(offered);
    if (m_window.类型框->currentText() == name)
        m_window.类型框->setCurrentText(QString());
    {
        const QSignalBlocker blocker(m_window.列表框_分类);
        delete m_window.列表框_分类->takeItem(row);
    }
    // The next category is shown in its place (the one before, when it was the last); the list
    // may have moved its selection there already, silently.
    {
        const QSignalBlocker blocker(m_window.列表框_分类);
        m_window.列表框_分类->setCurrentRow(std::min(row, m_window.列表框_分类->count() - 1));
    }
    m_window.ShowCategory();
}

bool CategoryActions::BackUpBesideTheWindow(const QString& backupBase)
{
    // A large collection takes seconds to copy. Given up, the copy is waited for and the category
    // stays: nothing is deleted without its copy.
    const RecordTable& database = *m_globals.Database;
    struct Copy {
        bool made = false;
        bool givenUp = false;
    };
    // The lambda works away from the window's thread, so it takes path, server and backupBase by
    // value instead of using the window's open connection.
    const Copy copy = WorkProgress::RunAsideToEnd<Copy>(
        &m_window, BookmarkTexts::BackingUp, m_window.ProgressDelay(),
        [path = database.Path(),
         server = database.IsServer() ? std::optional<ServerAddress>(database.Server()) : std::nullopt,
         backupBase](const std::atomic<bool>& stop) {
            // stop is read after the copy has ended: a cancellation that came too late to prevent
            // the copy still counts as giving up.
            const bool made = BackUpDatabaseAside(path, server, backupBase);
            return Copy{made, stop.load()};
        });
    return copy.made && !copy.givenUp;
}

CategoryActions::CategoryActions(MainWindow& window, ProgramGlobals& globals, RuntimeServices& services)
    : QObject(&window), m_window(window), m_globals(globals), m_services(services)
{
}

void CategoryActions::OpenChangeCategoryDialog()
{
    if (m_window.CurrentRow() < 0) {
        m_services.ShowMessage(BookmarkTexts::SelectRecordsToMove, MessageStyle::Ok, {}, &m_window);
        return;
    }
    // Must be set before the dialog is built, since its constructor reads the flag. The page can
    // be empty because moving bookmarks does not use it.
    m_globals.BookmarkFromBrowser = false;
    ChangeCategoryDialog dialog(m_window, {}, &m_window);
    dialog.exec();
}
