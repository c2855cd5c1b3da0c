// MainWindow: following what other machines change in a collection kept on a server.
#include "MainWindow.h"

#include "BookmarkListModel.h"
#include "BookmarkTexts.h"
#include "ProgramGlobals.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

void MainWindow::FollowOtherChanges()
{
    // Categories another program added or took away; the one selected stays selected by name.
    if (!m_categoryList->Follow(m_list->ShowingMatches())) {
        // The category on show is gone: its bookmarks went elsewhere.
        m_list->Fill({});
        return;
    }
    // The rows on show again, rewritten in place; the selection stays on the bookmarks it was on.
    const int row = m_categoryList->SelectedRow();
    const QString category = row >= 0 ? 列表框_分类->item(row)->text() : BookmarkTexts::ShowAll;
    m_list->Follow(category == BookmarkTexts::ShowAll ? QString() : category);
}

void MainWindow::ReloadCollection(bool keepEntry)
{
    const QString typedCategory = 类型框->currentText();
    m_bookmarks->RemoveAll();
    if (!keepEntry) {
        网站名框->clear();
        地址框->clear();
        备注框->clear();
    }
    m_categoryList->Clear();
    m_list->SetShowingMatches(false);
    GiveSitesBesideTheWindow();
    FillCategoryList();
    AddDefaultBookmarkIfEmpty();
    if (keepEntry)
        类型框->setCurrentText(typedCategory);
}
