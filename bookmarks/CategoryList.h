#pragma once

#include <QObject>
#include <QStringList>

class MainWindow;
struct ProgramGlobals;

// The category list beside the bookmarks (列表框_分类, "显示全部" last) and the categories the
// entry panel offers (类型框): filled from the collection, a new category shown in both, the
// selection remembered by the window, kept by name when another machine changes the categories.
class CategoryList : public QObject {
    Q_OBJECT
public:
    CategoryList(MainWindow& window, ProgramGlobals& globals);

    // The stored categories, the one remembered selected and its bookmarks shown.
    void Fill();
    // The selected category's bookmarks into the list ("显示全部": all of them).
    void ShowSelected();
    // The selected entry, -1 when none.
    int SelectedRow() const;
    // Registers a category a bookmark was given, and shows it when it is new.
    void Ensure(const QString& category);
    // A category just stored: before "显示全部" and into 类型框.
    void ShowNew(const QString& category);
    // Both emptied: only "显示全部" to choose, selected.
    void ShowCleared();
    // Both emptied, nothing selected, nothing shown.
    void Clear();
    // The categories as another machine left them; the one selected stays selected by name. False
    // when the category on show went away (its bookmarks are elsewhere now).
    bool Follow(bool showingMatches);

private:
    MainWindow& m_window;
    ProgramGlobals& m_globals;
};
