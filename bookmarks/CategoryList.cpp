#include "CategoryList.h"

#include "BookmarkCollection.h"
#include "BookmarkEntryPanel.h"
#include "BookmarkList.h"
#include "BookmarkTexts.h"
#include "MainWindow.h"
#include "ProgramGlobals.h"
#include "SettingsKeys.h"
#include "StorageNames.h"
#include "TextNumber.h"

#include <QComboBox>
#include <QListWidget>
#include <QSignalBlocker>

namespace {

// The categories as stored, in their order.
QStringList StoredCategories(RecordTable& database)
{
    QStringList names;
    database.ReadColumn(names, Tables::Categories, Columns::CategoryName, QStringLiteral("1=1 order by ID"));
    return names;
}

} // namespace

CategoryList::CategoryList(MainWindow& window, ProgramGlobals& globals)
    : QObject(&window), m_window(window), m_globals(globals)
{
}

void CategoryList::Fill()
{
    RecordTable& database = *m_globals.Database;
    const int remembered = TextToInteger(m_globals.Settings().Read(Settings::CurrentCategory));

    for (const QStringList& row : database.ReadRows(Tables::Categories, {Columns::CategoryName}, {})) {
        m_window.列表框_分类->addItem(row[0]);
        m_window.类型框->addItem(row[0]);
    }
    m_window.列表框_分类->addItem(BookmarkTexts::ShowAll);

    {
        // ShowSelected runs once, below, not also for the selection made here.
        const QSignalBlocker blocker(m_window.列表框_分类);
        const int row = remembered == -1 ? m_window.列表框_分类->count() - 1 : remembered;
        if (row >= 0 && row < m_window.列表框_分类->count())
            m_window.列表框_分类->setCurrentRow(row);
    }
    ShowSelected();
}

void CategoryList::ShowSelected()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    const QString text = m_window.列表框_分类->item(row)->text();
    m_window.EntryPanel().ForgetShown();
    if (text != BookmarkTexts::ShowAll)
        m_window.类型框->setCurrentText(text);
    m_window.List().Fill(text == BookmarkTexts::ShowAll ? QString() : text);
}

int CategoryList::SelectedRow() const
{
    const QModelIndexList selected = m_window.列表框_分类->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void CategoryList::Ensure(const QString& category)
{
    if (BookmarkCollection(*m_globals.Database).EnsureCategory(category))
        ShowNew(category);
}

void CategoryList::ShowNew(const QString& category)
{
    // Before "显示全部"; after a clear the list has none, and names go at the end in their order.
    // The selection moves along with the rows it is on; nothing asks for the bookmarks again.
    QListWidget* list = m_window.列表框_分类;
    const QSignalBlocker blocker(list);
    const int count = list->count();
    if (count > 0 && list->item(count - 1)->text() == BookmarkTexts::ShowAll)
        list->insertItem(count - 1, category);
    else
        list->addItem(category);
    m_window.类型框->addItem(category);
}

void CategoryList::ShowCleared()
{
    // The categories are gone from the database: none stays on offer, and the list keeps its way
    // back to every bookmark added from now on.
    m_window.类型框->clear();
    const QSignalBlocker blocker(m_window.列表框_分类);
    m_window.列表框_分类->clear();
    m_window.列表框_分类->addItem(BookmarkTexts::ShowAll);
    m_window.列表框_分类->setCurrentRow(0);
}

void CategoryList::Clear()
{
    const QSignalBlocker blocker(m_window.列表框_分类);
    m_window.列表框_分类->clear();
    m_window.类型框->clear();
}

bool CategoryList::Follow(bool showingMatches)
{
    QListWidget* list = m_window.列表框_分类;
    QComboBox* offered = m_window.类型框;
    const QStringList names = StoredCategories(*m_globals.Database);
    QStringList shown;
    for (int row = 0; row + 1 < list->count(); ++row)
        shown.append(list->item(row)->text());
    if (names == shown)
        return true;
    const int selectedRow = SelectedRow();
    const QString selected = selectedRow >= 0 ? list->item(selectedRow)->text() : QString();
    const QSignalBlocker blocker(list);
    const QString typed = offered->currentText();
    list->clear();
    offered->clear();
    list->addItems(names);
    offered->addItems(names);
    offered->setCurrentText(typed);
    list->addItem(BookmarkTexts::ShowAll);
    int row = names.indexOf(selected);
    // Renamed elsewhere: the same place in a list of the same length.
    if (row < 0 && selectedRow >= 0 && selectedRow < names.size() && names.size() == shown.size())
        row = selectedRow;
    list->setCurrentRow(row >= 0 ? row : list->count() - 1);
    return row >= 0 || selected == BookmarkTexts::ShowAll || showingMatches;
}
