#pragma once

#include "OtpSecret.h"
#include "Task.h"

#include <QPointer>
#include <QUrl>

#include <functional>

class QObject;
class QWebEngineView;
class SendingWatch;

// The step after the password: on a page of the bookmark's site that asks for an authenticator's
// code, the code of this moment is typed (one digit a box where the page has a box per digit) and
// sent, and the page it led to is watched for the code being asked again. It waits beside the event
// loop, as a coroutine that lives no longer than `context`.
class CodeEntry {
public:
    enum class Outcome {
        Accepted,         // sent, and the page asks for no code any more
        NotAsked,         // no code field came within the time given
        Refused,          // the page asked for a code again: the clock is likely wrong
        Unconfirmed,      // sent, but the page the code led to has not shown whether it took it
        TextMessageAsked, // the code field is for a code sent by text message: left to the user
        DoesNotFit,       // the page's field or boxes take another number of digits
        PageRefused,      // pressed, but the page's own checks refused what was typed
        NoControl,        // typed, but nothing there sends it
        NotSent,
        OtherSite,
        Cancelled,
    };

    // `goOn` is asked between steps; when it answers false the entry ends at once.
    CodeEntry(QObject* context, QWebEngineView& view, QUrl bookmark, OtpSecret secret,
              std::function<bool()> goOn);

    // Waits up to `waitMs` for a code field, then enters the code.
    Task<Outcome> Run(int waitMs);
    QUrl Page() const { return m_page; }

    // A code closer than this to its end waits for the next one: typed and sent, it may be stale
    // by the time the server reads it.
    static constexpr int FreshSeconds = 3;

private:
    bool OnSite();
    // False when the wait was given up.
    Task<bool> WaitForFreshCode();
    Task<Outcome> Confirm(SendingWatch& watch);

    QObject* m_context;
    QPointer<QWebEngineView> m_view;
    QUrl m_bookmark;
    OtpSecret m_secret;
    std::function<bool()> m_goOn;
    QUrl m_page;
};
