/*
 * Runs one automatic login as a coroutine: Start launches Run, which polls the page until it is
 * ready, hands the login to LoginFinder and, when something was sent, goes on to EnterCode for the
 * one-time code. The text that comes back leaves through the ended signal. Beside the coroutine, a
 * load handler keeps m_pageFailed up to date, and the shared busy flag lets code outside call off
 * the wait for the page. After a wait GoOn is asked again before the window is touched, because
 * the window may have gone meanwhile.
 */
#include "LoginSession.h"

#include "BrowserTexts.h"
#include "BrowserWindow.h"
#include "SameSite.h"
#include "TerminationSignals.h"

#include <QDeadlineTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEngineView>

namespace {

constexpr int FirstPauseMs = 500;
constexpr int ReadinessPauseMs = 100;
// 100 pauses of 100 ms give the page about 10 s to become ready, on top of the first 500 ms.
constexpr int ReadinessPauses = 100;
// After a login that went through, how long a page asking for the code may take to come.
constexpr int CodeFollowsWithinMs = 3000;

} // namespace

// The window is both parent and QPointer target. The busy flag is held by reference, so it must
// outlive the session.
LoginSession::LoginSession(BrowserWindow& browser, bool& busy, OpenedBookmark bookmark)
    : QObject(&browser), m_browser(&browser), m_busy(busy), m_bookmark(std::move(bookmark))
{
    // Connected here and not in Run, so that a failure before or during the first pause is noticed
    // too. A later start or success takes the failure back.
    connect(browser.网页框->page(), &QWebEnginePage::loadingChanged, this,
            [this](const QWebEngineLoadingInfo& info) {
                // ERR_ABORTED is a load overtaken by another: the one that comes decides. The
                // engine's own error page, loaded after a failure, is no page of the site's.
                if ((info.status() == QWebEngineLoadingInfo::LoadStartedStatus ||
                     info.status() == QWebEngineLoadingInfo::LoadSucceededStatus) &&
                    !info.isErrorPage())
                    m_pageFailed = false;
                else if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus && info.errorCode() != -3)
                    m_pageFailed = true;
            });
}

LoginSession::~LoginSession()
{
    // The coroutine goes first, while everything it points at is still here.
    m_run = {};
    // Freeing a QString leaves its characters in memory, so the password is overwritten first; the
    // secret's text below is treated the same way.
    if (m_bookmark.login)
        m_bookmark.login->password.fill(u'\0');
    if (m_bookmark.secret)
        m_bookmark.secret->fill(u'\0');
}

// The task is stored before it is started, so the session already owns it when its first lines
// run. Calling this again would replace the coroutine under way.
void LoginSession::Start()
{
    m_run = Run();
    m_run.Start([this](std::optional<QString> said) { emit ended(said.value_or(QString())); });
}

// False once the window or its view is gone or the program was asked to terminate. LoginFinder and
// CodeEntry get it as a callback, so their own waits can stop for the same reasons.
bool LoginSession::GoOn() const
{
    return m_browser && m_browser->网页框 && !TerminationSignals::Requested();
}

// Gives the text for the status bar, or nullopt when nothing is to be said. A bookmark without a
// login still goes through the wait for the page, with the busy mark set, and then ends silently.
Task<std::optional<QString>> LoginSession::Run()
{
    co_await Pause(this, FirstPauseMs);
    // Started before the wait for readiness, so a slow page uses up part of the time the finder
    // has for its form.
    const QDeadlineTimer formDeadline(LoginFinder::FieldWaitMs);
    m_busy = true;
    for (int tries = 0;;) {
        if (!GoOn())
            co_return std::nullopt;
        if (m_browser->ReadyState() == 4)
            break;
        // Counted only after a look that found the page not ready: 101 looks with 100 pauses
        // between them. This is the one place here that clears the busy mark; a page that became
        // ready leaves it set.
        if (++tries > ReadinessPauses) {
            m_busy = false;
            co_return m_bookmark.login ? std::optional<QString>(BrowserTexts::LoginPageTimedOut)
                                       : std::nullopt;
        }
        co_await Pause(this, ReadinessPauseMs);
        // Cleared from outside during the pause: the wait was called off, so nothing is said.
        if (!m_busy)
            co_return std::nullopt;
    }
    if (!m_bookmark.login)
        co_return std::nullopt;
    // The window says why the page did not open; the login says only that it did not happen.
    if (m_pageFailed)
        co_return BrowserTexts::LoginPageNotOpened;
    LoginFinder finder(this, *m_browser->网页框, QUrl::fromUserInput(m_bookmark.address), *m_bookmark.login,
                       [this] { return GoOn(); });
    const LoginFinder::Outcome outcome = co_await finder.Run(formDeadline);
    // This test has to stay ahead of EnterCode, which uses the view without a check of its own
    // before its wait.
    if (outcome == LoginFinder::Outcome::Cancelled || !GoOn())
        co_return std::nullopt;
    QString said = OutcomeText(outcome, finder.Page());
    if (outcome == LoginFinder::Outcome::FormInFrame) {
        const QUrl frame = finder.Frame();
        // QUrl::port() gives -1 when the address names no port, and then the host stands alone;
        // with port 8443 it reads login.example.com:8443.
        const QString where =
            frame.port() < 0 ? frame.host() : frame.host() + u':' + QString::number(frame.port());
        said =
            (IsSameSite(QUrl::fromUserInput(m_bookmark.address), frame) ? BrowserTexts::FormInOwnFrame
                                                                        : BrowserTexts::FormInOtherSiteFrame)
                .arg(where);
    }
    // The page's own words may be long or span lines: simplified() turns each run of white space
    // into one space, and 80 characters are kept.
    if (outcome == LoginFinder::Outcome::Failed && !finder.PageError().isEmpty())
        said = BrowserTexts::LoginFailedSaying.arg(finder.PageError().simplified().left(80));
    // A code page may still follow an answer not yet seen.
    if (finder.Sent() &&
        (outcome == LoginFinder::Outcome::Submitted || outcome == LoginFinder::Outcome::CodeAsked ||
         outcome == LoginFinder::Outcome::Unconfirmed))
        co_return co_await EnterCode(outcome, said);
    co_return said;
}

// Gives the words for the whole login: the login's own when no code comes into it, otherwise those
// of the code. loginSaid is taken by value because it is still needed after the coroutine was
// suspended.
Task<std::optional<QString>> LoginSession::EnterCode(LoginFinder::Outcome login, QString loginSaid)
{
    if (!m_bookmark.hasSecret)
        co_return loginSaid;
    // Empty both when the secret's text is missing and when it does not parse; the two are told
    // apart further down, each with its own message.
    const std::optional<OtpSecret> secret =
        m_bookmark.secret ? OtpSecret::Parse(*m_bookmark.secret) : std::nullopt;
    // Only a page that asks is told about a secret that cannot be used.
    if (login != LoginFinder::Outcome::CodeAsked && !secret)
        co_return loginSaid;
    if (!m_bookmark.secret)
        co_return m_bookmark.secretProblem.isEmpty() ? BrowserTexts::CodeSecretUnavailable
                                                     : m_bookmark.secretProblem;
    if (!secret)
        co_return BrowserTexts::CodeSecretInvalid;
    CodeEntry entry(this, *m_browser->网页框, QUrl::fromUserInput(m_bookmark.address), *secret,
                    [this] { return GoOn(); });
    // A page that asked already gets the whole wait, and so does a login whose answer is still
    // coming; after a plain login a code page may still follow.
    if (login == LoginFinder::Outcome::Unconfirmed)
        emit saying(BrowserTexts::AwaitingCodePage);
    const CodeEntry::Outcome outcome = co_await entry.Run(
        login == LoginFinder::Outcome::Submitted ? CodeFollowsWithinMs : LoginFinder::FieldWaitMs);
    // Given up (the window closed, another login took the page): nothing more is said.
    if (outcome == CodeEntry::Outcome::Cancelled || !GoOn())
        co_return std::nullopt;
    // No code page after a login that was not asked for one is the ordinary end, so the login's
    // own words stand.
    if (outcome == CodeEntry::Outcome::NotAsked && login != LoginFinder::Outcome::CodeAsked)
        co_return loginSaid;
    co_return OutcomeText(outcome, entry.Page());
}

// The switch has no default, so a compiler can warn when the enum gains a value that has no text
// here. The page matters only for OtherSite, whose host is appended.
QString LoginSession::OutcomeText(LoginFinder::Outcome outcome, const QUrl& page)
{
    switch (outcome) {
    case LoginFinder::Outcome::Submitted:
        return BrowserTexts::LoggedIn;
    case LoginFinder::Outcome::Filled:
        return BrowserTexts::LoginFilled;
    case LoginFinder::Outcome::NotFound:
        return BrowserTexts::LoginFormNotFound;
    case LoginFinder::Outcome::Unusable:
        return BrowserTexts::LoginFieldsUnusable;
    case LoginFinder::Outcome::NoControl:
        return BrowserTexts::LoginControlNotFound;
    case LoginFinder::Outcome::Refused:
        return BrowserTexts::LoginRefusedByPage;
    case LoginFinder::Outcome::OtherSite:
        return BrowserTexts::OtherSiteNoLogin + page.host();
    case LoginFinder::Outcome::Hidden:
        return BrowserTexts::LoginFieldHidden;
    case LoginFinder::Outcome::TooLong:
        return BrowserTexts::LoginTooLong;
    case LoginFinder::Outcome::SignUpOnly:
        return BrowserTexts::LoginSignUpOnly;
    case LoginFinder::Outcome::ChangeOnly:
        return BrowserTexts::LoginChangeOnly;
    case LoginFinder::Outcome::CodeAsked:
        return BrowserTexts::CodeAsked;
    case LoginFinder::Outcome::NotSent:
        return BrowserTexts::LoginNotSent;
    case LoginFinder::Outcome::Unconfirmed:
        return BrowserTexts::LoginUnconfirmed;
    case LoginFinder::Outcome::Failed:
        return BrowserTexts::LoginFailed;
    case LoginFinder::Outcome::CaptchaAsked:
        return BrowserTexts::CaptchaLeft;
    case LoginFinder::Outcome::SmsCodeAsked:
        return BrowserTexts::SmsCodeLeft;
    case LoginFinder::Outcome::AccountMissing:
        return BrowserTexts::AccountLeft;
    case LoginFinder::Outcome::RequiredLeft:
        return BrowserTexts::RequiredLeft;
    case LoginFinder::Outcome::AccountSent:
        return BrowserTexts::AccountSentNoPassword;
    case LoginFinder::Outcome::FormInFrame:
        break; // told with the frame's address, where the finder's answer is read
    // Run returns on Cancelled before it asks for a text; the case only keeps the switch complete.
    case LoginFinder::Outcome::Cancelled:
        break;
    }
    return {};
}

QString LoginSession::OutcomeText(CodeEntry::Outcome outcome, const QUrl& page)
{
    switch (outcome) {
    case CodeEntry::Outcome::Accepted:
        return BrowserTexts::LoggedIn;
    // EnterCode lets this through only when the login had already ended at a page asking for a
    // code, so the user is told that the code is still wanted.
    case CodeEntry::Outcome::NotAsked:
        return BrowserTexts::CodeAsked;
    case CodeEntry::Outcome::Refused:
        return BrowserTexts::CodeRefused;
    case CodeEntry::Outcome::Unconfirmed:
        return BrowserTexts::LoginUnconfirmed;
    case CodeEntry::Outcome::TextMessageAsked:
        return BrowserTexts::SmsCodeLeft;
    case CodeEntry::Outcome::DoesNotFit:
        return BrowserTexts::CodeDoesNotFit;
    case CodeEntry::Outcome::PageRefused:
        return BrowserTexts::LoginRefusedByPage;
    case CodeEntry::Outcome::NoControl:
        return BrowserTexts::CodeControlNotFound;
    case CodeEntry::Outcome::NotSent:
        return BrowserTexts::CodeNotSent;
    case CodeEntry::Outcome::OtherSite:
        return BrowserTexts::OtherSiteNoLogin + page.host();
    case CodeEntry::Outcome::Cancelled:
        break;
    }
    return {};
}
