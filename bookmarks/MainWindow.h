#pragma once

#include "BookmarkCollection.h"
#include "BookmarkList.h"
#include "BookmarkListModel.h"
#include "BookmarkRecord.h"
#include "BookmarkTextFile.h"
#include "BookmarkTransfer.h"
#include "CategoryList.h"
#include "CollectionClearing.h"

#include <QPointer>
#include <QSize>
#include <QWidget>
#include <functional>

class AccountDialog;
class AppearanceDialog;
class BookmarkListModel;
class BookmarkListView;
class PanelDivider;
class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class RuntimeServices;
class WorkProgress;
class RecordTable;
struct ProgramGlobals;

// The start window and the bookmark manager. Constructing it runs the start sequence; destroying
// it stores the chosen category and closes the database. Its controls are public: the dialogs of
// the bookmark manager read and write them directly.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    MainWindow(ProgramGlobals& globals, RuntimeServices& services, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Below this the entry panel is cut and the lists have no room.
    static constexpr QSize SmallestSize{510, 250};

    void FillCategoryList() { m_categoryList->Fill(); }
    void ShowCategory() { m_categoryList->ShowSelected(); }
    void FillBookmarkList(const QString& category) { m_list->Fill(category); }
    // Stores a bookmark and appends its row to the list on show; false (after telling the user)
    // when the database refused it.
    bool AddBookmark(const BookmarkRecord& bookmark);
    // "无法写入文件：path", when a file qavex keeps could not be saved.
    void ReportUnwritableFile(const QString& path);
    // The database refused a change: `failure`, or why it refused when that is known.
    void ReportRefusedChange(const QString& failure);
    // What the collection said when it did not make a change, shown on `owner` (this window
    // when none), each as gravely as it is.
    void TellUndone(const BookmarkCollection::Outcome& outcome, QWidget* owner = nullptr);
    // After an update of one bookmark: true (after telling the user) when the row was gone.
    bool ReportGoneRow();
    // Changes `columns` of the bookmark of ID `id` to `values` through the collection, which checks
    // a new address and takes its sealed secrets along to a new site (the key asked for first).
    // False after telling the user on `owner`.
    bool ChangeBookmarkRow(qint64 id, const QStringList& columns, const QVariantList& values, QWidget* owner);
    void EnsureCategory(const QString& category) { m_categoryList->Ensure(category); }
    // A category just stored: into the category list before "显示全部" and into 类型框.
    void ShowNewCategory(const QString& category) { m_categoryList->ShowNew(category); }
    void LayOutMainWindow();
    // After a stored change of the bookmark in `row`: rewritten in place while it keeps its
    // category, otherwise taken off the list on show and its category registered.
    void ShowModifiedBookmark(int row, const QString& oldCategory, const BookmarkRecord& bookmark,
                              bool hasLogin);
    void FitColumns() { m_list->FitColumns(); }

    // The selected row the list reports as current, -1 when none.
    int CurrentRow() const { return m_list->CurrentRow(); }
    // Selected rows, ascending.
    QList<int> SelectedRows() const { return m_list->SelectedRows(); }
    // The selected entry of 列表框_分类, -1 when none.
    int SelectedCategoryRow() const { return m_categoryList->SelectedRow(); }
    BookmarkListModel& Bookmarks() const { return *m_bookmarks; }
    // The bookmark list and the category list, each with what it shows and how.
    BookmarkList& List() const { return *m_list; }
    CategoryList& CategoryPanel() const { return *m_categoryList; }
    ProgramGlobals& Globals() const { return m_globals; }
    RuntimeServices& Services() const { return m_services; }

    // Another qavex on the server changed bookmarks or categories: the lists on show follow,
    // rewritten in place, the selection kept on the bookmarks that remain.
    void FollowOtherChanges();

    // How long an import or export runs before its progress dialog shows (scripts and tests
    // shorten it).
    void SetProgressDelay(int milliseconds) { m_progressDelayMs = milliseconds; }
    int ProgressDelay() const { return m_progressDelayMs; }
    // The entry panel: the fields, 添加, 修改, deleting the selected bookmarks.
    class BookmarkEntryPanel& EntryPanel() const { return *m_entry; }
    // Another program's change is being followed: the entry fields are left as they are.
    bool FollowingOthers() const { return m_list->FollowingOthers(); }
    // After 清空数据: empty lists and entry fields, and only "显示全部" to choose.
    void ShowCleared();
    // The list shows search matches rather than the selected category.
    bool ShowingMatches() const { return m_list->ShowingMatches(); }
    class ServerLink& Server() const { return *m_serverLink; }

    // Appearance of the two lists, as the appearance dialog edits it
    QColor ListTextColor() const;
    void SetListTextColor(const QColor& color);
    QColor ListTextBackColor() const;
    void SetListTextBackColor(const QColor& color);
    QColor ListBackColor() const;
    void SetListBackColor(const QColor& color);
    QString ListFontName() const;
    int ListFontSize() const;
    void SetListFont(const QString& name, int size);
    QColor CategoryTextColor() const;
    void SetCategoryTextColor(const QColor& color);
    QColor CategoryBackColor() const;
    void SetCategoryBackColor(const QColor& color);
    QString CategoryFontName() const;
    int CategoryFontSize() const;
    void SetCategoryFont(const QString& name, int size);

    void OpenAppearanceDialog();
    void OpenAccountDialog();
    AppearanceDialog* OpenedAppearanceDialog() const;
    AccountDialog* OpenedAccountDialog() const;

    BookmarkListView* 网址框;
    QLabel* 标签1;
    QListWidget* 列表框_分类;
    PanelDivider* m_divider;
    static constexpr int DesignedCategoryWidth = 112;
    static constexpr int MinimumListWidth = 200;
    static constexpr int DividerWidth = 6;
    int m_categoryWidth = DesignedCategoryWidth;
    QFrame* 外形框1;
    QLabel* 标签2;
    QLineEdit* 网站名框;
    QLabel* 标签3;
    QLineEdit* 地址框;
    QLabel* 标签5;
    QLineEdit* 备注框;
    QLabel* 标签4;
    QComboBox* 类型框;
    QPushButton* 按钮1;
    QPushButton* 按钮4;
    QPushButton* 按钮2;

    QMenu* 操作菜单;
    QMenu* 分类菜单;
    QAction* 使用自带浏览器;

signals:
    // A bookmark is to be opened: in the built-in browser (mode 1) or the default one (any other).
    void openBookmarkRequested(int mode);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void CreateMenus();
    void ConnectEvents();
    void OnCreated();
    void ReloadCollection(bool keepEntry = false);
    void OnWillBeDestroyed();
    void ApplySavedAppearance();
    void AddDefaultBookmarkIfEmpty();
    void GiveSitesBesideTheWindow();

    void ToggleBuiltInBrowser();

    ProgramGlobals& m_globals;
    RuntimeServices& m_services;
    BookmarkListModel* m_bookmarks;
    QPointer<AppearanceDialog> m_appearanceDialog;
    QPointer<AccountDialog> m_accountDialog;
    // The server's life: its losses, its coming back, other machines' changes.
    class ServerLink* m_serverLink;
    // Import and export.
    class CollectionTransfer* m_transfer;
    // Protection, location, clearing.
    class CollectionLife* m_life;
    // The category menu and 修改分类.
    class CategoryActions* m_categories;
    // The entry fields, 添加, 修改 and deleting.
    class BookmarkEntryPanel* m_entry;
    BookmarkList* m_list = nullptr;
    CategoryList* m_categoryList = nullptr;
    int m_progressDelayMs = 500;
};
