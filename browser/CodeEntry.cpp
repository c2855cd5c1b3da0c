#include "CodeEntry.h"

#include "LoginScript.h"
#include "OneTimeCode.h"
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

CodeEntry::CodeEntry(QObject* context, QWebEngineView& view, QUrl bookmark, OtpSecret secret,
                     std::function<bool()> goOn)
    : m_context(context), m_view(&view), m_bookmark(std::move(bookmark)), m_secret(std::move(secret)),
      m_goOn(std::move(goOn))
{
}

bool CodeEntry::OnSite()
{
    m_page = m_view->url();
    return IsSameSite(m_bookmark, m_page);
}

Task<bool> CodeEntry::WaitForFreshCode()
{
    while (OneTimeCode::MillisecondsLeft(m_secret, OneTimeCode::NowMs()) < FreshSeconds * 1000) {
        if (!m_goOn() || !m_view)
            co_return false;
        co_await Pause(m_context, 100);
    }
    co_return m_goOn() && m_view;
}

Task<CodeEntry::Outcome> CodeEntry::Run(int waitMs)
{
    SendingWatch watch(m_view->page());
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        if (!m_goOn() || !m_view || m_view->url().isEmpty())
            co_return Outcome::Cancelled;
        if (!OnSite())
            co_return Outcome::OtherSite;
        const bool asks =
            co_await LoginScript::AsksCode(m_context, m_view->page(), LoginScript::OriginOf(m_page));
        if (!m_goOn() || !m_view)
            co_return Outcome::Cancelled;
        if (asks) {
            if (!co_await WaitForFreshCode())
                co_return Outcome::Cancelled;
            if (!OnSite())
                co_return Outcome::OtherSite;
            // The code of the moment the wait ended, read from the same clock reading.
            const QString code = OneTimeCode::At(m_secret, OneTimeCode::NowMs() / 1000);
            // Before the digits go in: a page that sends them itself may start leaving while the
            // fill's answer is still awaited.
            watch.Restart();
            const LoginScript::CodeAnswer filled = co_await LoginScript::FillCode(
                m_context, m_view->page(), LoginScript::OriginOf(m_page), code);
            if (!m_goOn() || !m_view)
                co_return Outcome::Cancelled;
            if (filled == LoginScript::CodeAnswer::DoesNotFit)
                co_return Outcome::DoesNotFit;
            if (filled == LoginScript::CodeAnswer::TextMessage)
                co_return Outcome::TextMessageAsked;
            if (filled == LoginScript::CodeAnswer::Filled) {
                co_await Pause(m_context, SubmitPauseMs);
                if (!m_goOn() || !m_view)
                    co_return Outcome::Cancelled;
                // Sent by the page itself as the last digit went in: the document may be gone already.
                const std::optional<bool> sent = co_await LoginScript::Sent(m_context, m_view->page());
                if (!m_goOn() || !m_view)
                    co_return Outcome::Cancelled;
                if (watch.Navigated() || (sent && *sent))
                    co_return co_await Confirm(watch);
                if (!OnSite())
                    co_return Outcome::OtherSite;
                const LoginScript::SubmitAnswer submitted = co_await LoginScript::SubmitCode(
                    m_context, m_view->page(), LoginScript::OriginOf(m_page));
                if (!m_goOn() || !m_view)
                    co_return Outcome::Cancelled;
                switch (submitted) {
                case LoginScript::SubmitAnswer::Submitted:
                case LoginScript::SubmitAnswer::NoAnswer:
                    co_return co_await Confirm(watch);
                case LoginScript::SubmitAnswer::Refused:
                    co_return Outcome::PageRefused;
                case LoginScript::SubmitAnswer::NoControl:
                case LoginScript::SubmitAnswer::Disabled:
                    co_return Outcome::NoControl;
                case LoginScript::SubmitAnswer::Moved:
                case LoginScript::SubmitAnswer::Lost:
                    // The page moved or changed the field meanwhile: look again.
                    break;
                }
            }
        }
        if (deadline.hasExpired())
            co_return Outcome::NotAsked;
        co_await Pause(m_context, PollMs);
    }
}

Task<CodeEntry::Outcome> CodeEntry::Confirm(SendingWatch& watch)
{
    switch (co_await watch.WaitForSending(m_context, m_view, SendingWatch::SentWaitMs, m_goOn)) {
    case SendingWatch::Seen::Cancelled:
        co_return Outcome::Cancelled;
    case SendingWatch::Seen::NotSent:
        co_return Outcome::NotSent;
    case SendingWatch::Seen::Sent:
        break;
    }
    // The verdict: a page that stops asking for the code took it; one that still asks at the end
    // of the wait (after its load, when the code led to one) did not.
    const QDeadlineTimer verdict(VerdictWaitMs);
    for (;;) {
        if (!m_goOn() || !m_view)
            co_return Outcome::Cancelled;
        const bool settled = !watch.Navigated() || watch.Loaded();
        if (settled) {
            if (!OnSite())
                co_return Outcome::Unconfirmed;
            const bool asks =
                co_await LoginScript::AsksCode(m_context, m_view->page(), LoginScript::OriginOf(m_page));
            if (!m_goOn() || !m_view)
                co_return Outcome::Cancelled;
            if (!asks)
                co_return Outcome::Accepted;
        }
        if (verdict.hasExpired())
            co_return settled ? Outcome::Refused : Outcome::Unconfirmed;
        co_await Pause(m_context, PollMs);
    }
}
