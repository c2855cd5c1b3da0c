#pragma once

#include "BookmarkRecord.h"

#include <QObject>
#include <QStringList>

class MainWindow;
class RuntimeServices;
struct ProgramGlobals;

// The entry panel under the lists: the selected bookmark shown in its fields; 添加, 修改 and Enter
// in a field; deleting the selected bookmarks, and emptying the fields when what they show goes.
class BookmarkEntryPanel : public QObject {
    Q_OBJECT
public:
    BookmarkEntryPanel(MainWindow& window, ProgramGlobals& globals, RuntimeServices& services);

    // 添加: the fields as a new bookmark; name and address emptied for the next one.
    void Add();
    // 修改: the selected bookmark rewritten from the fields.
    void ModifyCurrent();
    // Enter in a field: 修改 when the fields show the selected bookmark (its address unchanged),
    // 添加 otherwise.
    void Enter();
    // The selected bookmark into the fields (or into the account dialog when it is open).
    void LoadCurrent();
    void DeleteSelected();
    // A bookmark of the list that goes would otherwise stay in the fields, and 修改 would find no
    // row for it; what the user typed or changed stays.
    void ForgetShown();
    // The fields emptied when they show one of the bookmarks just deleted.
    void ForgetDeleted(const QStringList& deletedAddresses);

private:
    BookmarkRecord Entered() const;
    // The ID of the bookmark in `row`; 0 when it is no longer stored.
    qint64 RowId(int row) const;

    MainWindow& m_window;
    ProgramGlobals& m_globals;
    RuntimeServices& m_services;
    // What LoadCurrent put into the fields (name, address, remark).
    QStringList m_shown;
};
