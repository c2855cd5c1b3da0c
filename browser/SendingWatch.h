#pragma once

#include "Task.h"

#include <QMetaObject>

#include <functional>

class QObject;
class QWebEnginePage;
class QWebEngineView;

// What shows that a press sent the login: the page starting to load (the document may go before
// it can say so itself), or the page script having seen the form's own submit go through or a
// request carrying what was typed. A document that does not answer shows nothing.
class SendingWatch {
public:
    explicit SendingWatch(QWebEnginePage* page);
    ~SendingWatch();
    SendingWatch(const SendingWatch&) = delete;
    SendingWatch& operator=(const SendingWatch&) = delete;

    // Just before a press: what happened before it is forgotten.
    void Restart() { m_navigated = m_loaded = false; }
    bool Navigated() const { return m_navigated; }
    bool Loaded() const { return m_loaded; }

    enum class Seen { Sent, NotSent, Cancelled };
    // Waits up to `ms` for the last press to show that it sent something; Cancelled when `goOn`
    // answers false or the view goes. Awaited by a coroutine that lives as long as `context`.
    Task<Seen> WaitForSending(QObject* context, QWebEngineView* view, int ms, std::function<bool()> goOn);
    // Waits up to `ms` for the page the press led to, when it led to one (Loaded() tells whether it
    // came); false when cancelled.
    Task<bool> WaitForLoad(QObject* context, QWebEngineView* view, int ms, std::function<bool()> goOn);

    static constexpr int PollMs = 25;
    // How long a press has to show that it sent something.
    static constexpr int SentWaitMs = 1500;

private:
    bool m_navigated = false;
    bool m_loaded = false;
    QMetaObject::Connection m_started;
    QMetaObject::Connection m_finished;
};
