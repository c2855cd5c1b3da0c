#pragma once

#include "CodeEntry.h"
#include "LoginFinder.h"
#include "Task.h"

#include <QObject>
#include <QPointer>

#include <optional>

class BrowserWindow;

// What an automatic login knows of its bookmark, read once, by its ID, when it is opened.
struct OpenedBookmark {
    qint64 id = 0;
    QString address;
    // With the password opened; none when the bookmark has nothing to type or press.
    std::optional<LoginFields> login;
    // The authenticator secret: whether one is stored, and its text once opened (none when it
    // could not be, `secretProblem` then says why).
    bool hasSecret = false;
    std::optional<QString> secret;
    QString secretProblem;
};

// One automatic login in the browser window: waits for the page, fills and sends the login, then
// the one-time code. It waits beside the event loop, never in a loop of its own, and ends where it
// stands when the window goes (it is the window's child) or another login takes the page.
class LoginSession : public QObject {
    Q_OBJECT
public:
    // `busy` is the program's mark of a login waiting for its page: set while it waits, cleared by a
    // timeout, and a wait that finds it cleared (the window going) gives up.
    LoginSession(BrowserWindow& browser, bool& busy, OpenedBookmark bookmark);
    ~LoginSession() override;

    void Start();
    qint64 BookmarkId() const { return m_bookmark.id; }

signals:
    // How it ended, for the status bar; empty when there is nothing to say (given up).
    void ended(const QString& said);
    // What it is waiting for, while it waits long.
    void saying(const QString& said);

private:
    Task<std::optional<QString>> Run();
    Task<std::optional<QString>> EnterCode(LoginFinder::Outcome login, QString loginSaid);
    bool GoOn() const;
    static QString OutcomeText(LoginFinder::Outcome outcome, const QUrl& page);
    static QString OutcomeText(CodeEntry::Outcome outcome, const QUrl& page);

    QPointer<BrowserWindow> m_browser;
    bool& m_busy;
    OpenedBookmark m_bookmark;
    Task<std::optional<QString>> m_run;
    // The page's last load failed (no such host, refused, …): its error page holds no login.
    bool m_pageFailed = false;
};
