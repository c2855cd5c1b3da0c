#include "LoginFinder.h"

#include "SameSite.h"
#include "SendingWatch.h"

#include <QElapsedTimer>
#include <QWebEngineView>

namespace {

// Short enough that a form is sent well within a tenth of a second of appearing.
constexpr int PollMs = SendingWatch::PollMs;
// Lets the page's scripts take in what was typed before the control is pressed.
constexpr int SubmitPauseMs = 40;
// A page showing only an account field for this long is taken to ask for it on its own; a
// one-page form being built by script has its password field long before.
constexpr int AccountStepSettleMs = 300;
// A page that has just loaded may still build its form: it is looked at after this.
constexpr int BuildPauseMs = 300;
constexpr int OutcomePollMs = 100;

} // namespace

LoginFinder::LoginFinder(QObject* context, QWebEngineView& view, QUrl bookmark, LoginFields login,
                         std::function<bool()> goOn)
    : m_context(context), m_view(&view), m_bookmark(std::move(bookmark)), m_login(std::move(login)),
      m_goOn(std::move(goOn))
{
}

bool LoginFinder::OnSite()
{
    m_page = m_view->url();
    return IsSameSite(m_bookmark, m_page);
}

bool LoginFinder::WantsSubmit() const
{
    const bool credentials = !m_login.account.isEmpty() || !m_login.password.isEmpty();
    if (m_login.IsIdentified() || !credentials)
        return !m_login.buttonId.isEmpty();
    // A form found without identifiers is sent only with a password in it.
    return !m_login.password.isEmpty();
}

Task<LoginFinder::Outcome> LoginFinder::Run(QDeadlineTimer deadline)
{
    if (!m_login.buttonId.isEmpty() && !m_login.buttonKind && WantsSubmit())
        co_return Outcome::NoControl;
    LoginScript::Step step = LoginScript::Step::Any;
    Outcome waitingFor = Outcome::NotFound;
    QElapsedTimer accountOnly;
    QElapsedTimer otherForms;
    // Filled, and waiting only for a control to press: the fields are not typed into again.
    std::optional<LoginScript::FillAnswer> awaitingControl;
    SendingWatch watch(m_view->page());
    for (;;) {
        // A load the user stopped before anything came leaves no page at all: nothing to log into,
        // and no other site either.
        if (!m_goOn() || !m_view || m_view->url().isEmpty())
            co_return Outcome::Cancelled;
        if (!OnSite())
            co_return Outcome::OtherSite;
        const bool accountStepAllowed = accountOnly.isValid() && accountOnly.elapsed() >= AccountStepSettleMs;
        // The account and password go to the page only once it has the form to type them into.
        LoginScript::FillAnswer filled = awaitingControl.value_or(LoginScript::FillAnswer::NoAnswer);
        if (!awaitingControl) {
            filled = co_await LoginScript::Probe(m_context, m_view->page(), LoginScript::OriginOf(m_page),
                                                 m_login, step, accountStepAllowed);
            if (!m_goOn() || !m_view)
                co_return Outcome::Cancelled;
        }
        awaitingControl.reset();
        if (filled == LoginScript::FillAnswer::Ready) {
            if (!OnSite())
                co_return Outcome::OtherSite;
            filled = co_await LoginScript::Fill(m_context, m_view->page(), LoginScript::OriginOf(m_page),
                                                m_login, step, accountStepAllowed);
            if (!m_goOn() || !m_view)
                co_return Outcome::Cancelled;
        }
        if (filled != LoginScript::FillAnswer::AccountStepAhead)
            accountOnly.invalidate();
        const bool others = filled == LoginScript::FillAnswer::SignUpOnly ||
                            filled == LoginScript::FillAnswer::ChangeOnly ||
                            filled == LoginScript::FillAnswer::CodeAsked;
        if (!others)
            otherForms.invalidate();
        else if (!otherForms.isValid())
            otherForms.start();

        switch (filled) {
        case LoginScript::FillAnswer::Filled:
        case LoginScript::FillAnswer::AccountOnly: {
            if (filled == LoginScript::FillAnswer::Filled && !WantsSubmit())
                co_return Outcome::Filled;
            co_await Pause(m_context, SubmitPauseMs);
            if (!m_goOn() || !m_view)
                co_return Outcome::Cancelled;
            if (!OnSite())
                co_return Outcome::OtherSite;
            watch.Restart();
            const LoginScript::SubmitAnswer submitted = co_await LoginScript::Submit(
                m_context, m_view->page(), LoginScript::OriginOf(m_page), m_login);
            if (!m_goOn() || !m_view)
                co_return Outcome::Cancelled;
            switch (submitted) {
            case LoginScript::SubmitAnswer::Submitted:
                if (filled == LoginScript::FillAnswer::Filled)
                    co_return co_await Confirm(watch);
                // The password comes on the next page, which gets a wait of its own.
                step = LoginScript::Step::Password;
                deadline = QDeadlineTimer(FieldWaitMs);
                waitingFor = Outcome::AccountSent;
                continue;
            case LoginScript::SubmitAnswer::Refused:
                co_return Outcome::Refused;
            case LoginScript::SubmitAnswer::NoControl:
            case LoginScript::SubmitAnswer::Disabled:
                waitingFor = Outcome::NoControl;
                awaitingControl = filled;
                break;
            default:
                // Emptied or replaced by the page, or the page moved: look again.
                break;
            }
            break;
        }
        case LoginScript::FillAnswer::AccountStepAhead:
            if (!accountOnly.isValid())
                accountOnly.start();
            waitingFor = step == LoginScript::Step::Password ? Outcome::AccountSent : Outcome::NotFound;
            break;
        case LoginScript::FillAnswer::Missing:
            waitingFor = step == LoginScript::Step::Password ? Outcome::AccountSent : Outcome::NotFound;
            break;
        case LoginScript::FillAnswer::Hidden:
            // A named field nobody could type into may still be shown; until then it is a trap.
            waitingFor = m_login.IsIdentified() ? Outcome::Hidden : Outcome::NotFound;
            break;
        case LoginScript::FillAnswer::TooLong:
            co_return Outcome::TooLong;
        case LoginScript::FillAnswer::HeldForCaptcha:
            co_return Outcome::CaptchaAsked;
        case LoginScript::FillAnswer::HeldForSmsCode:
            co_return Outcome::SmsCodeAsked;
        case LoginScript::FillAnswer::HeldForAccount:
            co_return Outcome::AccountMissing;
        case LoginScript::FillAnswer::HeldForRequired:
            co_return Outcome::RequiredLeft;
        case LoginScript::FillAnswer::SignUpOnly:
        case LoginScript::FillAnswer::ChangeOnly:
        case LoginScript::FillAnswer::CodeAsked:
            waitingFor = filled == LoginScript::FillAnswer::SignUpOnly   ? Outcome::SignUpOnly
                         : filled == LoginScript::FillAnswer::ChangeOnly ? Outcome::ChangeOnly
                                                                         : Outcome::CodeAsked;
            // A login form may still be shown (a tab, a script): the other forms are the answer
            // once they have stood alone a while.
            if (otherForms.elapsed() >= OtherFormsSettleMs)
                co_return waitingFor;
            break;
        case LoginScript::FillAnswer::Unusable:
            waitingFor = Outcome::Unusable;
            break;
        case LoginScript::FillAnswer::Moved:
        case LoginScript::FillAnswer::NoAnswer:
        case LoginScript::FillAnswer::Ready:
            break;
        }
        if (deadline.hasExpired())
            co_return waitingFor == Outcome::NotFound ? co_await NotFoundHere() : waitingFor;
        co_await Pause(m_context, PollMs);
    }
}

Task<LoginFinder::Outcome> LoginFinder::NotFoundHere()
{
    const QStringList frames =
        co_await LoginScript::ForeignFrames(m_context, m_view->page(), LoginScript::OriginOf(m_page));
    if (!m_goOn() || !m_view)
        co_return Outcome::Cancelled;
    if (frames.isEmpty())
        co_return Outcome::NotFound;
    m_frame = QUrl(frames.first());
    co_return Outcome::FormInFrame;
}

Task<LoginFinder::Outcome> LoginFinder::Confirm(SendingWatch& watch)
{
    switch (co_await watch.WaitForSending(m_context, m_view, SendingWatch::SentWaitMs, m_goOn)) {
    case SendingWatch::Seen::Cancelled:
        co_return Outcome::Cancelled;
    case SendingWatch::Seen::NotSent:
        co_return Outcome::NotSent;
    case SendingWatch::Seen::Sent:
        break;
    }
    m_sent = true;
    const QDeadlineTimer deadline(OutcomeWaitMs);
    for (;;) {
        if (watch.Navigated() && !watch.Loaded()) {
            if (!co_await watch.WaitForLoad(m_context, m_view, int(deadline.remainingTime()), m_goOn))
                co_return Outcome::Cancelled;
            if (!watch.Loaded())
                co_return Outcome::Unconfirmed;
            co_await Pause(m_context, BuildPauseMs);
            if (!m_goOn() || !m_view)
                co_return Outcome::Cancelled;
        }
        // Led away to another site: whether that is a single sign-on's landing page or the page
        // going elsewhere by itself, nothing here tells.
        if (!OnSite())
            co_return Outcome::Unconfirmed;
        const std::optional<LoginScript::Aftermath> after =
            co_await LoginScript::After(m_context, m_view->page(), LoginScript::OriginOf(m_page));
        if (!m_goOn() || !m_view)
            co_return Outcome::Cancelled;
        if (after) {
            if (after->asksCode)
                co_return Outcome::CodeAsked;
            if (!after->loginForm)
                co_return Outcome::Submitted;
            // A new page with the login form again, or the same page saying what went wrong.
            if (watch.Loaded() || !after->error.isEmpty()) {
                m_pageError = after->error;
                co_return Outcome::Failed;
            }
        }
        if (deadline.hasExpired())
            co_return Outcome::Unconfirmed;
        co_await Pause(m_context, OutcomePollMs);
    }
}
