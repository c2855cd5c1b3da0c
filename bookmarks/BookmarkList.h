#pragma once

#include "RecordStore.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class BookmarkListModel;
class MainWindow;
class RuntimeServices;
struct ProgramGlobals;

// The bookmark list (网址框 over the window's BookmarkListModel): the rows of a category or of them
// all (a long list's first screens at once, the rest read beside the window), a search's matches,
// a header's order, the columns fitted to what is on screen, and the rows following what another
// machine changed with the selection kept on its bookmarks.
class BookmarkList : public QObject {
    Q_OBJECT
public:
    static constexpr int DesignedColumnWidths[] = {105, 168, 75, 50};

    BookmarkList(MainWindow& window, ProgramGlobals& globals, RuntimeServices& services);

    // The bookmarks of `category`, of them all when empty.
    void Fill(const QString& category);
    // Every column as wide as its text on screen (its designed width while the list is empty); the
    // room left over goes to the last one.
    void FitColumns();
    // The selected row the list reports as current, -1 when none.
    int CurrentRow() const;
    // Selected rows, ascending.
    QList<int> SelectedRows() const;
    // "无法读取网址列表", with the database's reason.
    void TellUnread();
    // Orders the rows on show by a column of the list, beside the window.
    void Sort(int column, Qt::SortOrder order);
    // The header shows the order the rows are in.
    void ShowSortIndicator();

    // Search: every bookmark whose name (or address) contains the text, taken literally.
    void FindInNames();
    void FindInAddresses();
    void ShowMatches(const QString& column, const QString& text);
    // The IDs of the bookmarks whose `column` contains `text`, in list order.
    std::optional<std::vector<qint64>> MatchingIds(const QString& column, const QString& text);
    // The same read beside the window (on a file); `stopped` when the user gave it up with 取消.
    struct Matches {
        std::optional<std::vector<qint64>> ids;
        bool stopped = false;
    };
    Matches MatchingIdsAside(const QString& column, const QString& text);
    // The list shows search matches rather than the selected category.
    bool ShowingMatches() const { return m_showingMatches; }
    void SetShowingMatches(bool matches);

    // The rows on show read again after another machine's change, rewritten in place.
    void Follow(const QString& category);
    // Another program's change is being followed: the entry fields are left as they are.
    bool FollowingOthers() const { return m_followingOthers; }

private:
    // Shows these rows in place of the list's rows.
    void ShowRows(std::vector<qint64> ids);
    // The list's rows rewritten by `rewrite`, the selection and current row kept on the bookmarks
    // they were on; the entry fields are left as they are.
    void RewriteKeepingSelection(const std::function<void()>& rewrite);

    MainWindow& m_window;
    ProgramGlobals& m_globals;
    RuntimeServices& m_services;
    BookmarkListModel& m_bookmarks;
    bool m_showingMatches = false;
    // The search on show, followed when another program changes the collection.
    QString m_matchColumn;
    QString m_matchText;
    bool m_followingOthers = false;
};
