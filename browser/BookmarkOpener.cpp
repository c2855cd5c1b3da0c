/*
 * Opens the bookmark selected in the main window, in the program's own browser window or in the
 * system's default browser. For its own window the bookmark's row is read from the database, the
 * page starts loading, and only then are the stored password and secret revealed and handed to
 * StartLogin. Revealing may ask the user something, and this object or the browser can be
 * destroyed meanwhile, so QPointer guards are tested before members are used again. The browser
 * window is made on first use and reused while it exists.
 */
#include "BookmarkOpener.h"

#include "AddressCheck.h"
#include "BookmarkListModel.h"
#include "BookmarkTexts.h"
#include "BrowserTexts.h"
#include "BrowserWindow.h"
#include "IdentifierKind.h"
#include "MainWindow.h"
#include "PasswordAccess.h"
#include "ProgramGlobals.h"
#include "RuntimeServices.h"
#include "SealedText.h"
#include "StorageNames.h"
#include "TextNumber.h"

#include <QComboBox>

namespace {

const QString ButtonControl = QStringLiteral("按钮");

// The stored identifier type as a kind, when it is one of the five.
std::optional<IdentifierKind> StoredKind(const QString& stored)
{
    // The trip through an integer and back hands KindFromStoredDigit a plain decimal number,
    // whatever form the stored text had.
    return KindFromStoredDigit(QString::number(TextToInteger(stored)));
}

// The order matters: ReadSelectedBookmark takes the cells by position, from r[0] for the id to
// r[10] for the secret. A column put in the middle shifts those after it.
const QStringList LoginColumns = {Columns::Id,          Columns::Address,   Columns::Account,
                                  Columns::Password,    Columns::AccountId, Columns::PasswordId,
                                  Columns::IdType,      Columns::ButtonId,  Columns::ButtonIdType,
                                  Columns::ControlType, Columns::OtpSecret};

} // namespace

BookmarkOpener::BookmarkOpener(MainWindow& mainWindow, ProgramGlobals& globals, RuntimeServices& services)
    : QObject(&mainWindow), m_mainWindow(mainWindow), m_globals(globals), m_services(services)
{
    connect(&mainWindow, &MainWindow::openBookmarkRequested, this, &BookmarkOpener::OpenSelectedBookmark);
}

BookmarkOpener::~BookmarkOpener()
{
    // The browser has no owner window, but it does not outlive the program's main window.
    delete m_browser.data();
}

QString BookmarkOpener::SelectedAddress() const
{
    const int row = m_mainWindow.CurrentRow();
    return row < 0 ? QString() : m_mainWindow.Bookmarks().Cell(row, BookmarkListModel::AddressColumn);
}

// Mode 1 means the program's own browser window; any other value goes to the default browser. The
// selection and the address are checked before either way is taken.
void BookmarkOpener::OpenSelectedBookmark(int mode)
{
    if (m_mainWindow.CurrentRow() < 0) {
        m_services.ShowMessage(BrowserTexts::SelectBookmarkToOpen, MessageStyle::Ok, {}, &m_mainWindow);
        return;
    }
    // A stored address no browser opens (an old import, another program's file) is said, not
    // opened as an empty page.
    if (const QString problem = AddressCheck::Problem(SelectedAddress()); !problem.isEmpty()) {
        m_services.ShowMessage(problem, MessageStyle::Ok | MessageStyle::WarningIcon, {}, &m_mainWindow);
        return;
    }
    if (mode == 1) {
        OpenInBrowserWindow();
        return;
    }
    if (!m_services.OpenInDefaultBrowser(SelectedAddress()))
        m_services.ShowMessage(BrowserTexts::NoDefaultBrowser, MessageStyle::Ok | MessageStyle::ErrorIcon,
                               BookmarkTexts::ErrorTitle, &m_mainWindow);
}

void BookmarkOpener::OpenInBrowserWindow()
{
    if (!m_browser)
        m_browser = new BrowserWindow(m_mainWindow, m_globals, m_services);
    // Every time, not only when it is made: behind the main window or minimised, the page would
    // load where nobody sees it.
    if (m_browser->isMinimized())
        m_browser->showNormal();
    m_browser->show();
    m_browser->raise();
    m_browser->activateWindow();
    // If the row can't be read, the address from the list is still opened, just without a login.
    std::optional<OpenedBookmark> bookmark = ReadSelectedBookmark();
    const QString address = bookmark ? bookmark->address : SelectedAddress();
    if (address.isEmpty())
        return;
    m_browser->组合框_地址->setEditText(address);
    m_browser->GoToAddress();
    if (!bookmark)
        return;
    // Copies, because OpenSecrets writes the revealed texts into the same fields of the bookmark
    // that these come from.
    const QString storedPassword = bookmark->login ? bookmark->login->password : QString();
    const QString storedSecret = bookmark->secret.value_or(QString());
    // The primary password may be asked while the page loads: the windows may go meanwhile.
    const QPointer<BookmarkOpener> alive(this);
    const bool opened = OpenSecrets(*bookmark, storedPassword, storedSecret);
    // The order of the tests matters: m_browser is a member and may be read only once alive has
    // shown that this object still exists.
    if (!alive || !m_browser || !opened)
        return;
    m_browser->StartLogin(std::move(*bookmark));
}

std::optional<OpenedBookmark> BookmarkOpener::ReadSelectedBookmark() const
{
    const int row = m_mainWindow.CurrentRow();
    if (row < 0)
        return std::nullopt;
    const qint64 id = m_mainWindow.Bookmarks().IdAt(row);
    // A row without a positive id is looked up by its address instead. If several bookmarks share
    // that address, the first row returned is used.
    const QList<QStringList> rows =
        id > 0 ? m_globals.Database->ReadRows(Tables::Bookmarks, LoginColumns, QStringLiteral("ID=?"), {id})
               : m_globals.Database->ReadRows(Tables::Bookmarks, LoginColumns, QStringLiteral("地址=?"),
                                              {SelectedAddress()});
    if (rows.isEmpty())
        return std::nullopt;
    const QStringList& r = rows[0];
    OpenedBookmark bookmark;
    bookmark.id = r[0].toLongLong();
    bookmark.address = r[1];
    LoginFields login;
    login.account = r[2];
    login.password = r[3];
    login.accountId = r[4];
    login.passwordId = r[5];
    login.fieldKind = StoredKind(r[6]);
    login.buttonId = r[7];
    login.buttonKind = StoredKind(r[8]);
    // Anything but the button value counts as a link, an empty cell included.
    login.buttonIsLink = r[9] != ButtonControl;
    // A bookmark without login data is only shown.
    if (!login.account.isEmpty() || !login.password.isEmpty() || login.IsIdentified() ||
        !login.buttonId.isEmpty())
        bookmark.login = login;
    bookmark.hasSecret = !r[10].isEmpty();
    if (bookmark.hasSecret)
        bookmark.secret = r[10];
    return bookmark;
}

// Replaces the stored password and secret in the bookmark with their revealed texts. False means
// that the login must not start; the reason is put in the browser's status bar if the browser is
// still there. A bookmark without login data has nothing to open here and passes at once.
bool BookmarkOpener::OpenSecrets(OpenedBookmark& bookmark, const QString& storedPassword,
                                 const QString& storedSecret)
{
    if (!bookmark.login)
        return true;
    PasswordAccess access(*m_globals.Vault, m_services, m_browser);
    const QPointer<BookmarkOpener> alive(this);
    // Unlock runs only when one of the two texts is sealed, so plain ones never bring up a
    // question. The message then separates a password not given, a wrong one and a cancelled wait,
    // the last worded by the kind of protection; other errors get the general text.
    if ((IsSealedText(storedPassword) || IsSealedText(storedSecret)) && !access.Unlock()) {
        // Said as it happened: not the data's fault when the primary password was mistyped or not given.
        if (alive && m_browser)
            m_browser->SetStatusPart(
                0, access.Declined()                                 ? BrowserTexts::PrimaryPasswordNotGiven
                   : access.LastError() == VaultError::WrongPassword ? BrowserTexts::WrongPrimaryPassword
                   : access.LastError() == VaultError::Cancelled
                       ? (m_globals.Vault->Protection() == PasswordProtection::PrimaryPassword
                              ? BrowserTexts::PrimaryPasswordCheckCancelled
                              : BrowserTexts::KeyringWaitCancelled)
                       : BrowserTexts::PasswordUnavailable);
        return false;
    }
    if (!alive)
        return false;
    // Reveal is told the column, id and address the text was stored under; a text reported as
    // Misplaced gets its own message.
    const std::optional<QString> password =
        access.Reveal(storedPassword, {Columns::Password, bookmark.id, bookmark.address});
    if (!alive)
        return false;
    if (!password) {
        if (m_browser)
            m_browser->SetStatusPart(0, access.LastError() == VaultError::Misplaced
                                            ? BrowserTexts::PasswordMisplaced
                                            : BrowserTexts::PasswordUnavailable);
        return false;
    }
    bookmark.login->password = *password;
    // Unlike the password, a secret that can't be revealed does not stop the login: it is left
    // empty while hasSecret stays true, and secretProblem is filled only for Misplaced.
    if (bookmark.hasSecret) {
        bookmark.secret = access.Reveal(storedSecret, {Columns::OtpSecret, bookmark.id, bookmark.address},
                                        PasswordAccess::Asking::Quiet);
        if (!bookmark.secret && access.LastError() == VaultError::Misplaced)
            bookmark.secretProblem = BrowserTexts::PasswordMisplaced;
    }
    // The bookmark belongs to the caller, so it could be written even if this object went during
    // Reveal; the caller learns of that here.
    return alive;
}

// Null before the first opening and again once the window has been destroyed.
BrowserWindow* BookmarkOpener::Browser() const
{
    return m_browser;
}
