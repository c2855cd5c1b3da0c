#pragma once

#include "LoginScript.h"
#include "Task.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QUrl>

#include <functional>

class QObject;
class QWebEngineView;
class SendingWatch;

// One automatic login on a page that has loaded: waits for the login form (it may be built late
// by the page's scripts), fills it, and submits it only while every field still holds what was
// typed; over two pages when the site asks for the account first. Before every fill and every
// click the page must still be of the bookmark's site. It waits beside the event loop, as a
// coroutine that lives no longer than `context`.
class LoginFinder {
public:
    enum class Outcome {
        Submitted,
        Filled,    // nothing to press: the bookmark names no control
        NotFound,  // no form within the time given
        Unusable,  // the fields named are disabled, read-only, or no password input
        NoControl, // the form was filled, but its control was not there to press
        Refused,   // pressed, but the page's own checks refused what was filled
        OtherSite,
        Cancelled,      // the window closed, or another login took over the page
        Hidden,         // a field the bookmark names is one nobody could type into (a trap)
        TooLong,        // the account or password is longer than its field takes
        SignUpOnly,     // the page has sign-up forms only
        ChangeOnly,     // the page has password-change forms only
        CodeAsked,      // the page asks for a one-time code, left to the user
        NotSent,        // filled and pressed, but nothing was seen to be sent
        Unconfirmed,    // sent, but the page has not shown yet whether it let the user in
        Failed,         // sent, and the page showed the login form again
        CaptchaAsked,   // filled; a picture code is the user's to type, nothing pressed
        SmsCodeAsked,   // filled; a code sent by text message is the user's, nothing pressed
        AccountMissing, // the password filled; no account field could be filled, nothing pressed
        RequiredLeft,   // filled; another field the page requires stays empty, nothing pressed
        AccountSent,    // the account step was sent, but no password field came
        FormInFrame,    // no form on the page, but a frame of another origin that may hold it
    };

    // `goOn` is asked between steps; when it answers false the login ends at once.
    LoginFinder(QObject* context, QWebEngineView& view, QUrl bookmark, LoginFields login,
                std::function<bool()> goOn);

    // Waits for the form until `deadline`; a second step gets a time of its own.
    Task<Outcome> Run(QDeadlineTimer deadline);
    // The page's address when the login ended.
    QUrl Page() const { return m_page; }
    // The frame of another origin (FormInFrame).
    QUrl Frame() const { return m_frame; }
    // Whether the login was sent (the password step done): only then may a code page that follows
    // get an authenticator's code; a page asking for a code from the start is a login by text message.
    bool Sent() const { return m_sent; }
    // What the page said went wrong, when the login Failed and the page said it.
    QString PageError() const { return m_pageError; }

    static constexpr int FieldWaitMs = 10000;
    // How long a page showing only other forms (sign-up, a code) is watched before that is the answer.
    static constexpr int OtherFormsSettleMs = 1000;
    // How long the page has, after the login was sent, to show whether it let the user in.
    static constexpr int OutcomeWaitMs = 5000;

private:
    bool OnSite();
    bool WantsSubmit() const;
    // After the press: NotSent when no submission was seen; then, from the page it led to (or the
    // same page changing), CodeAsked, Failed (the login form again), Submitted (no login form any
    // more) or Unconfirmed (no answer yet).
    Task<Outcome> Confirm(SendingWatch& watch);
    // NotFound, or FormInFrame when the page shows a frame of another origin.
    Task<Outcome> NotFoundHere();

    QObject* m_context;
    QPointer<QWebEngineView> m_view;
    QUrl m_bookmark;
    LoginFields m_login;
    std::function<bool()> m_goOn;
    QUrl m_page;
    bool m_sent = false;
    QString m_pageError;
    QUrl m_frame;
};
