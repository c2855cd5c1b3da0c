/*
 * Offers the window's categories in an editable box and applies the one chosen.
 * BookmarkFromBrowser, read once in the constructor, decides what Confirm() does: move the
 * window's selected bookmarks, or store the browser's page as a new bookmark. Either way the
 * dialog closes afterwards, even when the action had to show a message; an empty category keeps it
 * open.
 */
#include "ChangeCategoryDialog.h"

#include "BookmarkListModel.h"
#include "BookmarkTexts.h"
#include "MainWindow.h"
#include "ProgramGlobals.h"
#include "RuntimeServices.h"
#include "StorageNames.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

ChangeCategoryDialog::ChangeCategoryDialog(MainWindow& mainWindow, BrowserPage page, QWidget* owner)
    : QDialog(owner), m_mainWindow(mainWindow), m_page(std::move(page)),
      m_bookmarkMode(mainWindow.Globals().BookmarkFromBrowser)
{
    setObjectName(QStringLiteral("ChangeCategoryDialog"));
    setWindowTitle(BookmarkTexts::ChangeCategoryCaption);
    // 345 x 83 is the whole Windows window; its caption and frame take 33 of the height, and here
    // the window manager draws those outside this size.
    setFixedSize(345, 50);
    setModal(true);

    标签1 = new QLabel(BookmarkTexts::ChooseNewCategory, this);
    标签1->setObjectName(QStringLiteral("标签1"));
    标签1->setGeometry(14, 18, 72, 16);
    组合框_类型 = new QComboBox(this);
    组合框_类型->setObjectName(QStringLiteral("组合框_类型"));
    组合框_类型->setGeometry(88, 15, 160, 20);
    组合框_类型->setEditable(true);
    // Enter does not add typed text as an entry. Confirm() takes the text from currentText(), so a
    // category that is not in the list can be given too.
    组合框_类型->setInsertPolicy(QComboBox::NoInsert);
    按钮1 = new QPushButton(BookmarkTexts::OkButton, this);
    按钮1->setObjectName(QStringLiteral("按钮1"));
    按钮1->setGeometry(260, 12, 64, 26);
    按钮1->setDefault(true);
    connect(按钮1, &QPushButton::clicked, this, &ChangeCategoryDialog::Confirm);

    const QListWidget* categories = mainWindow.列表框_分类;
    for (int i = 0; i < categories->count(); ++i) {
        if (categories->item(i)->text() != BookmarkTexts::ShowAll)
            组合框_类型->addItem(categories->item(i)->text());
    }
    组合框_类型->setCurrentIndex(0);
    if (m_bookmarkMode) {
        setWindowTitle(BookmarkTexts::ChooseCategory);
        标签1->setText(BookmarkTexts::ChooseCategory);
    }
}

void ChangeCategoryDialog::Confirm()
{
    const QString category = 组合框_类型->currentText();
    if (category.isEmpty())
        return;
    if (m_bookmarkMode)
        BookmarkBrowserPage(category);
    else
        MoveSelectedBookmarks(category);
    accept();
}

// Moves the selected rows that are not in the category yet. moving and ids are filled in step, so
// ids[i] is the record of row moving[i]. With rows 2, 5 and 7 selected and 5 already there, moving
// is {7, 2}; if kept then names the record of row 7, only row 2 leaves the list.
void ChangeCategoryDialog::MoveSelectedBookmarks(const QString& category)
{
    BookmarkListModel& bookmarks = m_mainWindow.Bookmarks();
    QList<int> moving; // descending
    QList<qint64> ids;
    const QList<int> rows = m_mainWindow.SelectedRows();
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        if (bookmarks.Cell(*it, BookmarkListModel::CategoryColumn) == category)
            continue;
        moving.append(*it);
        ids.append(bookmarks.IdAt(*it));
    }
    QList<qint64> kept;
    const BookmarkCollection::Outcome moved =
        BookmarkCollection(*m_mainWindow.Globals().Database).MoveToCategory(ids, category, &kept);
    RuntimeServices& services = m_mainWindow.Services();
    // The message does not end the method: rows whose records are not named in kept are still
    // taken off the list below.
    if (!moved.Done())
        services.ShowMessage(moved.words,
                             MessageStyle::Ok | (moved.result == BookmarkCollection::Result::NotStored
                                                     ? MessageStyle::ErrorIcon
                                                     : MessageStyle::WarningIcon),
                             BookmarkTexts::ErrorTitle, this);
    // Moved, or deleted meanwhile: they no longer belong to the category on show.
    QList<int> leaving;
    for (int i = 0; i < moving.size(); ++i) {
        if (!kept.contains(ids[i]))
            leaving.append(moving[i]);
    }
    bookmarks.RemoveRows(leaving);
}

void ChangeCategoryDialog::BookmarkBrowserPage(const QString& category)
{
    // Either function may be unset, and calling an empty std::function would throw.
    const QString address = m_page.address ? m_page.address() : QString();
    RuntimeServices& services = m_mainWindow.Services();
    // Asked before a record is built, so a bookmark already stored under this address keeps its
    // name and category.
    if (m_mainWindow.Globals().Database->Exists(Tables::Bookmarks, Columns::Address, QStringLiteral("地址=?"),
                                                {address})) {
        services.ShowMessage(BookmarkTexts::AlreadyBookmarked, MessageStyle::Ok, {}, this);
        return;
    }
    BookmarkRecord bookmark;
    bookmark.name = m_page.title ? m_page.title() : QString();
    // A page without a title is named by its address rather than refused.
    if (bookmark.name.trimmed().isEmpty())
        bookmark.name = address;
    bookmark.address = address;
    bookmark.category = category;
    m_mainWindow.AddBookmark(bookmark);
}
