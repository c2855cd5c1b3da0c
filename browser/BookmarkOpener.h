#pragma once

#include "LoginSession.h"

#include <QObject>
#include <QPointer>

#include <optional>

class BrowserWindow;
class MainWindow;
class RuntimeServices;
struct ProgramGlobals;

// Opens the bookmark chosen in the main window: in the desktop's browser, or in the built-in one,
// where a bookmark with login data is logged in by a login session of the browser window.
class BookmarkOpener : public QObject {
    Q_OBJECT
public:
    BookmarkOpener(MainWindow& mainWindow, ProgramGlobals& globals, RuntimeServices& services);
    ~BookmarkOpener() override;

    // mode 1: the built-in browser; any other: the desktop's default browser.
    void OpenSelectedBookmark(int mode);
    void OpenInBrowserWindow();

    BrowserWindow* Browser() const;

private:
    QString SelectedAddress() const;
    // The selected bookmark as stored, read once by its ID (by its address where the list has no
    // ID); none when it is gone.
    std::optional<OpenedBookmark> ReadSelectedBookmark() const;
    // Opens the password and the secret for the login (the primary password asked while the page
    // loads); false, with the reason in the status bar, when the login cannot go on.
    bool OpenSecrets(OpenedBookmark& bookmark, const QString& storedPassword, const QString& storedSecret);

    MainWindow& m_mainWindow;
    ProgramGlobals& m_globals;
    RuntimeServices& m_services;
    QPointer<BrowserWindow> m_browser;
};
