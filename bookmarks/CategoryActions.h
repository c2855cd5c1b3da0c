#pragma once

#include <QObject>

class MainWindow;
class RuntimeServices;
struct ProgramGlobals;

// What the category menu and 修改分类 do: renaming (merging onto a name that exists, when the user
// says so), deleting a category with its bookmarks (a copy of the collection made first), and
// moving the selected bookmarks to another category.
class CategoryActions : public QObject {
    Q_OBJECT
public:
    CategoryActions(MainWindow& window, ProgramGlobals& globals, RuntimeServices& services);

    void RenameCategory();
    void DeleteCategory();
    void OpenChangeCategoryDialog();

private:
    // The collection copied beside itself (qavex.mdb.bak), beside the window; false when it was
    // not, or the user gave the copy up.
    bool BackUpBesideTheWindow(const QString& backupBase);

    MainWindow& m_window;
    ProgramGlobals& m_globals;
    RuntimeServices& m_services;
};
