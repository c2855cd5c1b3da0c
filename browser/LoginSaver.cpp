/*
 * Offers to keep a login captured on a page, in a bookmark of the same site or in a new one. Offer
 * looks for the bookmark, notes the login in m_pending and the bookmark in m_target, and puts the
 * question on the bar. The bar's answer arrives later as a signal, and Answer works from those two
 * members, so they must stay as they were when the question was asked. A no is remembered in
 * m_declined; a yes goes through StoreInto, which has the password sealed on its way to the
 * database.
 */
#include "LoginSaver.h"

#include "BookmarkCollection.h"
#include "BookmarkListModel.h"
#include "BrowserTexts.h"
#include "BrowserWindow.h"
#include "ChangeCategoryDialog.h"
#include "MainWindow.h"
#include "PasswordAccess.h"
#include "ProgramGlobals.h"
#include "SameSite.h"
#include "SaveLoginBar.h"
#include "StorageNames.h"

#include <QRegularExpression>

namespace {

// These two words are stored with the bookmark as its control type, so rewording them would leave
// records saved earlier with the old words.
const QString ButtonControl = QStringLiteral("按钮");
const QString LinkControl = QStringLiteral("链接");
const QRegularExpression TrailingSlash(QStringLiteral("/+$"));

// A refusal counts for site and account together, so another account on the same site is still
// asked about. The newline keeps the two parts apart, since a host name cannot contain one.
QString DeclineKey(const CapturedLogin& login)
{
    return RegistrableDomain(login.page.host()) + u'\n' + login.account;
}

} // namespace

// The browser window is the QObject parent and deletes this object; the bar, main window and
// globals are only borrowed.
LoginSaver::LoginSaver(BrowserWindow& browser, SaveLoginBar& bar, MainWindow& mainWindow,
                       ProgramGlobals& globals)
    : QObject(&browser), m_browser(browser), m_bar(bar), m_mainWindow(mainWindow), m_globals(globals)
{
    connect(&m_bar, &SaveLoginBar::answered, this, &LoginSaver::Answer);
}

std::optional<LoginSaver::Stored> LoginSaver::BookmarkOfSite(const CapturedLogin& login) const
{
    BookmarkCollection collection(*m_globals.Database);
    std::optional<Stored> best;
    // Below the lowest score, so a bookmark that shares only the site, scoring 0, can still be
    // chosen.
    int bestScore = -1;
    for (const BookmarkCollection::SiteBookmark& candidate :
         collection.BookmarksOfSite(login.page.toString())) {
        const QUrl bookmark = QUrl::fromUserInput(candidate.address);
        if (!IsSameSite(bookmark, login.page))
            continue;
        const bool sameHost = bookmark.host().compare(login.page.host(), Qt::CaseInsensitive) == 0;
        // Trailing slashes do not count: /login/ and /login are the same page.
        const bool samePage =
            sameHost && bookmark.path().remove(TrailingSlash) == login.page.path().remove(TrailingSlash);
        // The page outweighs the account: a bookmark of this very page with another account scores
        // 4 + 2 = 6, one elsewhere on the host with the same account only 2 + 1 = 3.
        const int score =
            (samePage ? 4 : 0) + (sameHost ? 2 : 0) + (candidate.account == login.account ? 1 : 0);
        // Strictly greater, so of equal candidates the first one returned wins.
        if (score > bestScore) {
            best = Stored{candidate.id, candidate.address, candidate.name, candidate.account, {}};
            bestScore = score;
        }
    }
    // Only the chosen bookmark's password is opened, to be compared: a locked vault is not opened
    // for it, the user is asked to save instead.
    const std::optional<BookmarkRecord> row = best ? collection.Read(best->id) : std::nullopt;
    if (row)
        best->password = PasswordAccess(*m_globals.Vault, m_mainWindow.Services(), &m_browser)
                             .Reveal(row->password, {Columns::Password, best->id, best->address},
                                     PasswordAccess::Asking::Quiet)
                             .value_or(QString());
    return best;
}

void LoginSaver::Offer(const CapturedLogin& login)
{
    if (m_declined.contains(DeclineKey(login)))
        return;
    const std::optional<Stored> bookmark = BookmarkOfSite(login);
    // What the bookmark holds already (the automatic login sending it, say) is not asked about.
    if (bookmark && bookmark->password == login.password &&
        (login.account.isEmpty() || bookmark->account == login.account))
        return;
    m_pending = login;
    // Zero stands for no bookmark yet; Answer tests for it and has one created first.
    m_target = bookmark ? bookmark->id : 0;
    const QString detail =
        (login.account.isEmpty() ? login.page.host()
                                 : QStringLiteral("%1（%2）").arg(login.page.host(), login.account)) +
        (bookmark ? BrowserTexts::IntoBookmark.arg(bookmark->name) : QString());
    if (bookmark)
        m_bar.Ask(BrowserTexts::SaveLoginQuestion, detail, BrowserTexts::SaveLogin,
                  BrowserTexts::DontSaveLogin);
    else
        m_bar.Ask(BrowserTexts::AddBookmarkWithLoginQuestion, detail, BrowserTexts::AddBookmarkWithLogin,
                  BrowserTexts::DontAddBookmark);
}

void LoginSaver::Answer(bool yes)
{
    if (!yes) {
        m_declined.insert(DeclineKey(m_pending));
        return;
    }
    qint64 target = m_target;
    if (target == 0) {
        // A new bookmark for the login page, under the category the user chooses.
        const QString address = m_pending.page.toString();
        m_globals.BookmarkFromBrowser = true;
        const QString title = m_pending.title.isEmpty() ? address : m_pending.title;
        ChangeCategoryDialog dialog(m_mainWindow, {[address] { return address; }, [title] { return title; }},
                                    &m_browser);
        dialog.exec();
        // The dialog's result is not looked at: whether a bookmark was made shows in the database.
        // If the address is not there, the answer ends without storing anything or reporting a
        // failure.
        const std::optional<qint64> added = BookmarkCollection(*m_globals.Database).IdOf(address);
        if (!added)
            return;
        target = *added;
    }
    if (StoreInto(target)) {
        MarkLoginInList();
        m_browser.SetStatusPart(0, BrowserTexts::LoginSaved);
    } else {
        m_browser.SetStatusPart(0, BrowserTexts::LoginSaveFailed);
    }
}

bool LoginSaver::StoreInto(qint64 id)
{
    BookmarkCollection collection(*m_globals.Database);
    // Read again at this point, since the bookmark may have been deleted while the question stood
    // on the bar; its account is also needed below.
    const std::optional<BookmarkRecord> stored = collection.Read(id);
    if (!stored)
        return false;
    const CapturedLogin& captured = m_pending;
    BookmarkCollection::LoginFields login{captured.account,      captured.password, captured.accountId,
                                          captured.passwordId,   captured.idType,   captured.buttonId,
                                          captured.buttonIdType, QString()};
    if (!captured.buttonId.isEmpty())
        login.controlType = captured.buttonIsLink ? LinkControl : ButtonControl;
    if (login.account.isEmpty()) {
        // The password page of a two-step login: the account stays the bookmark's, and the next
        // login finds both pages' fields by itself.
        login.account = stored->account;
        login.accountId.clear();
        login.passwordId.clear();
        login.idType.clear();
    }
    PasswordAccess access(*m_globals.Vault, m_mainWindow.Services(), &m_browser);
    // SaveLogin gets the plain password together with a callback that seals a text for the place
    // it is given. The callback borrows access, which lives until this function returns.
    return collection
        .SaveLogin(
            id, login,
            [&access](const QString& plain, const SealPlace& place) { return access.Seal(plain, place); })
        .Done();
}

void LoginSaver::MarkLoginInList()
{
    // The rows shown are read again with the login now stored: the mark follows the database.
    m_mainWindow.Bookmarks().Reread();
}
