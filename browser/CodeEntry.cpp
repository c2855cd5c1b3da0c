#include "CodeEntry.h"

#include "LoginScript.h"
#include "OneTimeCode.h"
#include "PumpingWait.h"
#include "SameSite.h"
#include "SendingWatch.h"

#include <QDeadlineTimer>
#include <QWebEngineView>

namespace {

constexpr int PollMs = SendingWatch::PollMs;
// Lets the page's scripts take in the digits (and perhaps send them themselves) before the press.
constexpr int SubmitPauseMs = 150;
// How long the page the code led to is given to load and to stop asking for a code; a server
// that refused it shows the code field again within this time.
constexpr int VerdictWaitMs = 3000;

} // namespace

CodeEntry::CodeEntry(QWebEngineView& view, QUrl bookmark, OtpSecret secret, std::function<bool()> goOn)
    : m_view(&view), m_bookmark(std::move(bookmark)), m_secret(std::move(secret)), m_goOn(std::move(goOn))
{
}

bool CodeEntry::OnSite()
{
    m_page = m_view->url();
    return IsSameSite(m_bookmark, m_page);
}

bool CodeEntry::WaitForFreshCode()
{
    while (OneTimeCode::SecondsLeft(m_secret, OneTimeCode::Now()) < FreshSeconds) {
        if (!m_goOn() || !m_view)
            return false;
        PumpingWait(100);
    }
    return m_goOn() && m_view;
}

CodeEntry::Outcome CodeEntry::Run(int waitMs)
{
    SendingWatch watch(m_view->page());
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        if (!m_goOn() || !m_view || m_view->url().isEmpty())
            return Outcome::Cancelled;
        if (!OnSite())
            return Outcome::OtherSite;
        if (LoginScript::AsksCode(m_view->page(), LoginScript::OriginOf(m_page))) {
            if (!WaitForFreshCode())
                return Outcome::Cancelled;
            if (!OnSite())
                return Outcome::OtherSite;
            const QString code = OneTimeCode::At(m_secret, OneTimeCode::Now());
            // Before the digits go in: a page that sends them itself may start leaving while the
            // fill's answer is still awaited.
            watch.Restart();
            switch (LoginScript::FillCode(m_view->page(), LoginScript::OriginOf(m_page), code)) {
            case LoginScript::CodeAnswer::DoesNotFit:
                return Outcome::DoesNotFit;
            case LoginScript::CodeAnswer::Filled: {
                PumpingWait(SubmitPauseMs);
                if (!m_goOn() || !m_view)
                    return Outcome::Cancelled;
                // Sent by the page itself as the last digit went in: the document may be gone already.
                const std::optional<bool> sent = LoginScript::Sent(m_view->page());
                if (watch.Navigated() || !sent || *sent)
                    return Confirm(watch);
                if (!OnSite())
                    return Outcome::OtherSite;
                switch (LoginScript::SubmitCode(m_view->page(), LoginScript::OriginOf(m_page))) {
                case LoginScript::SubmitAnswer::Submitted:
                case LoginScript::SubmitAnswer::NoAnswer:
                    return Confirm(watch);
                case LoginScript::SubmitAnswer::Refused:
                    return Outcome::PageRefused;
                case LoginScript::SubmitAnswer::NoControl:
                case LoginScript::SubmitAnswer::Disabled:
                    return Outcome::NoControl;
                case LoginScript::SubmitAnswer::Moved:
                case LoginScript::SubmitAnswer::Lost:
                    // The page moved or changed the field meanwhile: look again.
                    break;
                }
                break;
            }
            default:
                break;
            }
        }
        if (deadline.hasExpired())
            return Outcome::NotAsked;
        PumpingWait(PollMs);
    }
}

CodeEntry::Outcome CodeEntry::Confirm(SendingWatch& watch)
{
    switch (watch.WaitForSending(m_view, SendingWatch::SentWaitMs, m_goOn)) {
    case SendingWatch::Seen::Cancelled:
        return Outcome::Cancelled;
    case SendingWatch::Seen::NotSent:
        return Outcome::NotSent;
    case SendingWatch::Seen::Sent:
        break;
    }
    // The verdict: a page that stops asking for the code took it; one that still asks at the end
    // of the wait (after its load, when the code led to one) did not.
    const QDeadlineTimer verdict(VerdictWaitMs);
    for (;;) {
        if (!m_goOn() || !m_view)
            return Outcome::Cancelled;
        const bool settled = !watch.Navigated() || watch.Loaded();
        if (settled && (!OnSite() || !LoginScript::AsksCode(m_view->page(), LoginScript::OriginOf(m_page))))
            return Outcome::Accepted;
        if (verdict.hasExpired())
            return settled ? Outcome::Refused : Outcome::Accepted;
        PumpingWait(PollMs);
    }
}
