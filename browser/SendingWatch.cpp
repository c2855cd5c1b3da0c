/*
 * Notes the starts and ends of a page's loads in two flags, which the two waits poll. The order is
 * Restart, the press, WaitForSending, then WaitForLoad; without Restart an earlier load would
 * count as the answer to this press.
 */
#include "SendingWatch.h"

#include "LoginScript.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineView>

SendingWatch::SendingWatch(QWebEnginePage* page)
{
    m_started = QObject::connect(page, &QWebEnginePage::loadStarted, page, [this] { m_navigated = true; });
    // A load that ends without a page (overtaken by another navigation, or failed) shows nothing of
    // the answer: the page that does come is waited for.
    m_finished =
        QObject::connect(page, &QWebEnginePage::loadFinished, page, [this](bool ok) { m_loaded = ok; });
}

SendingWatch::~SendingWatch()
{
    // The connections hang on the page, which may outlive this object, and their lambdas write to
    // its members.
    QObject::disconnect(m_started);
    QObject::disconnect(m_finished);
}

Task<SendingWatch::Seen> SendingWatch::WaitForSending(QObject* context, QWebEngineView* view, int ms,
                                                      std::function<bool()> goOn)
{
    const QPointer<QWebEngineView> alive(view);
    const QDeadlineTimer deadline(ms);
    for (;;) {
        if (!goOn() || !alive)
            co_return Seen::Cancelled;
        const std::optional<bool> sent = co_await LoginScript::Sent(context, alive->page());
        if (!goOn() || !alive)
            co_return Seen::Cancelled;
        if (m_navigated || (sent && *sent))
            co_return Seen::Sent;
        // Tested after the look, so even a wait of 0 ms looks once.
        if (deadline.hasExpired())
            co_return Seen::NotSent;
        co_await Pause(context, PollMs);
    }
}

Task<bool> SendingWatch::WaitForLoad(QObject* context, QWebEngineView* view, int ms,
                                     std::function<bool()> goOn)
{
    const QPointer<QWebEngineView> alive(view);
    const QDeadlineTimer deadline(ms);
    // Skipped when the press led to no navigation. Running out of time still gives true; false is
    // kept for cancelling.
    while (m_navigated && !m_loaded && !deadline.hasExpired()) {
        if (!goOn() || !alive)
            co_return false;
        co_await Pause(context, PollMs);
    }
    co_return goOn() && alive;
}
