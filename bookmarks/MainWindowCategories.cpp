// MainWindow: renaming and deleting categories, moving bookmarks to another one.
#include "MainWindow.h"

#include "BookmarkListView.h"

#include "BookmarkListModel.h"
#include "BookmarkTexts.h"
#include "ChangeCategoryDialog.h"
#include "ProgramGlobals.h"
#include "RuntimeServices.h"
#include "StorageNames.h"

#include <QComboBox>
#include <QListWidget>
#include <QSignalBlocker>

// Renames, merges and deletes categories, and opens the dialog that moves bookmarks to another
// one. Renaming and deleting first check the selection and ask the user, then change the database,
// and only after that bring the category list, the entry panel's category box and the bookmark
// rows into line, so a refusal leaves the screen as it was. Where a row is taken out, the list's
// signals are blocked and ShowCategory is called once by hand.
void MainWindow::RenameCategory()
{
    const int row = SelectedCategoryRow();
    if (row < 0) {
        m_services.ShowMessage(BookmarkTexts::SelectCategoryToRename, MessageStyle::Ok, {}, this);
        return;
    }
    // Copied now, since the row's text changes or goes before the last use of the old name.
    const QString oldName = 列表框_分类->item(row)->text();
    if (oldName == BookmarkTexts::ShowAll)
        return;
    QString newName;
    if (!m_services.InputBox(BookmarkTexts::NewCategoryPrompt, {}, {}, newName, this) || newName.isEmpty())
        return;
    // Trimming serves this test only; the name goes on as typed, outer spaces included.
    if (newName.trimmed().isEmpty()) {
        m_services.ShowMessage(BookmarkTexts::BlankCategoryName, MessageStyle::Ok | MessageStyle::WarningIcon,
                               {}, this);
        return;
    }

    // Without this the category would be found to exist already, and the user asked to merge it
    // with itself.
    if (newName == oldName)
        return;
    BookmarkCollection collection(*m_globals.Database);
    // A name already in the list takes the bookmarks in, only when the user says so.
    const bool merging = collection.CategoryExists(newName);
    if (merging && m_services.ShowMessage(BookmarkTexts::MergeCategoriesQuestion.arg(newName, oldName),
                                          MessageStyle::YesNo | MessageStyle::QuestionIcon |
                                              MessageStyle::SecondIsDefault,
                                          BookmarkTexts::QuestionTitle, this) != MessageAnswer::Yes)
        return;
    if (const BookmarkCollection::Outcome renamed = collection.RenameCategory(oldName, newName);
        !renamed.Done()) {
        m_services.ShowMessage(renamed.words, MessageStyle::Ok | MessageStyle::ErrorIcon,
                               BookmarkTexts::ErrorTitle, this);
        return;
    }
    // The box is searched by text, because its positions need not match the list's rows; -1 means
    // the name is not offered there.
    const int offered = 类型框->findText(oldName);
    if (merging) {
        if (offered >= 0)
            类型框->removeItem(offered);
        类型框->setCurrentText(newName);
        // Taking out the current row moves the selection, which would otherwise signal a category
        // the user did not choose.
        const QSignalBlocker blocker(列表框_分类);
        delete 列表框_分类->takeItem(row);
        // Found by text, not by row, as the removal shifts what is below: a target at row 3 is at
        // row 2 once row 1 has gone.
        const QList<QListWidgetItem*> found = 列表框_分类->findItems(newName, Qt::MatchExactly);
        if (!found.isEmpty())
            列表框_分类->setCurrentItem(found.first());
        ShowCategory();
        return;
    }
    列表框_分类->item(row)->setText(newName);
    if (offered >= 0)
        类型框->setItemText(offered, newName);
    // The box can still hold the old name as text, and the next bookmark added from the panel
    // would bring that category back.
    if (类型框->currentText() == oldName)
        类型框->setCurrentText(newName);
    // Only the rows of the renamed category show the new name ("显示全部" holds others too).
    m_bookmarks->Reread();
}

void MainWindow::DeleteCategory()
{
    const int row = SelectedCategoryRow();
    if (row < 0) {
        m_services.ShowMessage(BookmarkTexts::SelectCategoryToDelete, MessageStyle::Ok, {}, this);
        return;
    }
    const QString name = 列表框_分类->item(row)->text();
    if (name == BookmarkTexts::ShowAll)
        return;
    RecordTable& database = *m_globals.Database;
    QStringList going;
    // Read before the deletion, while the rows still exist: the count goes into the question, the
    // addresses to ForgetDeletedEntry.
    database.ReadColumn(going, Tables::Bookmarks, Columns::Address, QStringLiteral("分类=?"), {name});
    if (m_services.ShowMessage(BookmarkTexts::ConfirmDeleteCategory + u'\n' +
                                   BookmarkTexts::CategoryBookmarksGoToo.arg(going.size()),
                               MessageStyle::YesNo | MessageStyle::QuestionIcon |
                                   MessageStyle::SecondIsDefault,
                               BookmarkTexts::QuestionTitleColon, this) != MessageAnswer::Yes)
        return;

    // The first step that fails stops the chain, and the rollback then covers both tables, so
    // bookmarks and category go together or stay together.
    if (!database.BeginTransaction() ||
        !database.Delete(Tables::Bookmarks, QStringLiteral("分类=?"), {name}) ||
        !database.Delete(Tables::Categories, QStringLiteral("分类名=?"), {name}) || !database.Commit()) {
        database.Rollback();
        m_services.ShowMessage(BookmarkTexts::DeleteCategoryFailed,
                               MessageStyle::Ok | MessageStyle::ErrorIcon, BookmarkTexts::ErrorTitle, this);
        return;
    }
    m_bookmarks->RemoveAll();
    ForgetDeletedEntry(going);
    const int offered = 类型框->findText(name);
    if (offered >= 0)
        类型框->removeItem(offered);
    // A name left in the box would store the next bookmark under the deleted category and so
    // create it again.
    if (类型框->currentText() == name)
        类型框->setCurrentText(QString());
    {
        const QSignalBlocker blocker(列表框_分类);
        delete 列表框_分类->takeItem(row);
    }
    // The next category is shown in its place (the one before, when it was the last); the list
    // may have moved its selection there already, silently.
    {
        const QSignalBlocker blocker(列表框_分类);
        // With 5 rows, deleting row 4 leaves 4, and min(4, 3) selects row 3; deleting row 1 keeps
        // 1, now the following category. An emptied list gives -1, no selection.
        列表框_分类->setCurrentRow(std::min(row, 列表框_分类->count() - 1));
    }
    // Called by hand because the selection was moved with signals blocked; it fills the list
    // emptied above.
    ShowCategory();
}

void MainWindow::OpenChangeCategoryDialog()
{
    if (CurrentRow() < 0) {
        m_services.ShowMessage(BookmarkTexts::SelectRecordsToMove, MessageStyle::Ok, {}, this);
        return;
    }
    m_globals.BookmarkFromBrowser = false;
    // The dialog can live on the stack, since exec returns only when it is closed.
    ChangeCategoryDialog dialog(*this, {}, this);
    dialog.exec();
}
