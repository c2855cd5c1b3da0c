// MainWindow: finding bookmarks by part of their name or address.
#include "MainWindow.h"

#include "BookmarkEntryPanel.h"

#include "BookmarkListView.h"

#include "BookmarkListModel.h"
#include "BookmarkTexts.h"
#include "ProgramGlobals.h"
#include "RuntimeServices.h"
#include "SearchIndex.h"
#include "StorageNames.h"
#include "WorkProgress.h"

void MainWindow::FindInNames()
{
    QString text;
    if (m_services.InputBox(BookmarkTexts::FindNamePrompt, {}, {}, text, this))
        ShowMatches(Columns::Name, text);
}

void MainWindow::FindInAddresses()
{
    QString text;
    if (m_services.InputBox(BookmarkTexts::FindAddressPrompt, {}, {}, text, this))
        ShowMatches(Columns::Address, text);
}

std::optional<std::vector<qint64>> MainWindow::MatchingIds(const QString& column, const QString& text)
{
    return BookmarkCollection(*m_globals.Database).Matching(column, text);
}

MainWindow::Matches MainWindow::MatchingIdsAside(const QString& column, const QString& text)
{
    RecordTable& database = *m_globals.Database;
    if (database.IsServer())
        return {MatchingIds(column, text), false};
    // A text the index cannot answer, or one found in a million rows, reads for seconds: on a
    // connection of its own beside the window, with progress and 取消.
    return WorkProgress::RunAsideToEnd<Matches>(
        this, BookmarkTexts::Searching, m_progressDelayMs,
        [path = database.Path(), column, text](const std::atomic<bool>& stop) {
            RecordTable aside;
            if (!aside.Open(path))
                return Matches{};
            if (aside.Store())
                aside.Store()->StopWhen(&stop);
            Matches found{BookmarkCollection(aside).Matching(column, text), false};
            found.stopped = stop.load();
            return found;
        });
}

void MainWindow::ShowMatches(const QString& column, const QString& text)
{
    RecordTable& database = *m_globals.Database;
    if (!text.contains(QChar(0)) && !SearchIndex::Exists(database)) {
        // A file an older qavex made has no index: once, every row goes into it (seconds for a
        // million rows), so on a connection of its own beside the window. Cancelled, the building
        // stops where it is and leaves nothing behind (waited for until it has let go of the file),
        // and this search scans.
        WorkProgress::RunAsideToEnd<bool>(this, BookmarkTexts::IndexingBookmarks, m_progressDelayMs,
                                          [path = database.Path()](const std::atomic<bool>& stop) {
                                              RecordTable aside;
                                              if (!aside.Open(path))
                                                  return false;
                                              if (aside.Store())
                                                  aside.Store()->StopWhen(&stop);
                                              return SearchIndex::Ensure(aside);
                                          });
    }
    auto [ids, stopped] = MatchingIdsAside(column, text);
    if (stopped)
        return;
    if (!ids) {
        TellListUnread();
        return;
    }
    m_matchColumn = column;
    m_matchText = text;
    m_entry->ForgetShown();
    ShowRows(std::move(*ids));
    FitColumns();
    // Until a category is chosen, even the one still selected, the list shows matches.
    SetShowingMatches(true);
    // An empty result must not look like an empty collection.
    if (m_bookmarks->rowCount() == 0)
        m_services.ShowMessage(BookmarkTexts::NoMatches, MessageStyle::Ok | MessageStyle::InformationIcon, {},
                               this);
}
