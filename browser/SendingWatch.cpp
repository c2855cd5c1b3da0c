#include "SendingWatch.h"

#include "LoginScript.h"
#include "PumpingWait.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineView>

SendingWatch::SendingWatch(QWebEnginePage* page)
{
    m_started = QObject::connect(page, &QWebEnginePage::loadStarted, page, [this] { m_navigated = true; });
    m_finished = QObject::connect(page, &QWebEnginePage::loadFinished, page, [this] { m_loaded = true; });
}

SendingWatch::~SendingWatch()
{
    QObject::disconnect(m_started);
    QObject::disconnect(m_finished);
}

SendingWatch::Seen SendingWatch::WaitForSending(QWebEngineView* view, int ms,
                                                const std::function<bool()>& goOn)
{
    const QPointer<QWebEngineView> alive(view);
    const QDeadlineTimer deadline(ms);
    for (;;) {
        if (!goOn() || !alive)
            return Seen::Cancelled;
        // A document that no longer answers is being left: the press started that.
        const std::optional<bool> sent = LoginScript::Sent(alive->page());
        if (m_navigated || !sent || *sent)
            return Seen::Sent;
        if (deadline.hasExpired())
            return Seen::NotSent;
        PumpingWait(PollMs);
    }
}

bool SendingWatch::WaitForLoad(QWebEngineView* view, int ms, const std::function<bool()>& goOn)
{
    const QPointer<QWebEngineView> alive(view);
    const QDeadlineTimer deadline(ms);
    while (m_navigated && !m_loaded && !deadline.hasExpired()) {
        if (!goOn() || !alive)
            return false;
        PumpingWait(PollMs);
    }
    return goOn() && alive;
}
