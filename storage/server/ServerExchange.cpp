// ServerStore: every exchange with the server ends within a deadline. The connection is left in
// libpq's nonblocking mode, a query is sent, written out and its answer read with the socket
// waited on for the time left only: a server gone silent (stopped, a network that drops packets)
// fails the act after seconds instead of holding the window until it answers again. An answer
// slower than a moment is waited for with the windows turning, through the owner's waiter.
#include "ServerStore.h"

#include <QDeadlineTimer>
#include <QSocketNotifier>

#include <libpq-fe.h>

#include <cerrno>
#include <poll.h>

namespace {

// How long the socket is waited on before the windows are given their turn: most answers come
// well within it, so no progress flickers.
constexpr int QuietWaitMs = 50;

enum class Polled { Ready, Failed, Quiet };

Polled PollSocket(PGconn* connection, bool writing, int timeoutMs)
{
    pollfd socket{PQsocket(connection), short(POLLIN | (writing ? POLLOUT : 0)), 0};
    if (socket.fd < 0)
        return Polled::Failed;
    const int ready = poll(&socket, 1, timeoutMs);
    if (ready > 0)
        return Polled::Ready;
    // EINTR (a signal) waits on.
    return ready < 0 && errno != EINTR ? Polled::Failed : Polled::Quiet;
}

} // namespace

ServerStore::Wait ServerStore::WaitForSocket(bool writing, const QDeadlineTimer& deadline)
{
    PGconn* connection = Connection();
    if (!connection)
        return Wait::Failed;
    const auto waitHere = [&](const QDeadlineTimer& until) {
        for (;;) {
            const qint64 left = until.remainingTime();
            if (left == 0)
                return Wait::TimedOut;
            const Polled polled = PollSocket(connection, writing, int(std::min<qint64>(left, 1000)));
            if (polled != Polled::Quiet)
                return polled == Polled::Ready ? Wait::Ready : Wait::Failed;
        }
    };
    const Wait quick = waitHere(QDeadlineTimer(std::min<qint64>(QuietWaitMs, deadline.remainingTime())));
    if (quick != Wait::TimedOut || deadline.hasExpired())
        return quick;
    if (!m_answerWaiter || m_waitingAside)
        return waitHere(deadline);
    // The windows turn meanwhile; the socket's own watch would read the answer away.
    m_waitingAside = true;
    if (m_connectionWatch)
        m_connectionWatch->setEnabled(false);
    Polled polled = Polled::Quiet;
    const std::weak_ptr<bool> alive = m_alive;
    const bool waited = m_answerWaiter([&] {
        polled = PollSocket(connection, writing, 0);
        return polled != Polled::Quiet || deadline.hasExpired();
    });
    if (!alive.lock())
        return Wait::Failed;
    m_waitingAside = false;
    if (m_connectionWatch)
        m_connectionWatch->setEnabled(true);
    if (!waited)
        return Wait::GivenUp;
    if (polled == Polled::Quiet)
        return Wait::TimedOut;
    return polled == Polled::Ready ? Wait::Ready : Wait::Failed;
}

bool ServerStore::SetNonblocking()
{
    PGconn* connection = Connection();
    return connection && PQsetnonblocking(connection, 1) == 0;
}

ServerStore::Answer ServerStore::Exchange(const std::function<int(pg_conn*)>& send)
{
    Answer answer(nullptr, &PQclear);
    PGconn* connection = Connection();
    if (m_waitingAside) {
        // Asked while the windows turn during another statement's wait (a timer's work): refused
        // without harm to the one waiting.
        m_lastError = QStringLiteral("another statement is still waiting for the server's answer");
        m_duplicate = false;
        return answer;
    }
    if (!connection || !send(connection)) {
        NoteAnswerFailure(nullptr);
        return answer;
    }
    const QDeadlineTimer deadline(AnswerDeadlineMs);
    Wait waited = Wait::Ready;
    // What was sent may sit in libpq's buffer until the socket takes it.
    for (int flushed; waited == Wait::Ready && (flushed = PQflush(connection)) != 0;) {
        if (flushed < 0)
            waited = Wait::Failed;
        else if ((waited = WaitForSocket(true, deadline)) == Wait::Ready && !PQconsumeInput(connection))
            waited = Wait::Failed;
    }
    for (;;) {
        while (waited == Wait::Ready && PQisBusy(connection)) {
            if ((waited = WaitForSocket(false, deadline)) == Wait::Ready && !PQconsumeInput(connection))
                waited = Wait::Failed;
        }
        if (waited != Wait::Ready)
            break;
        PGresult* next = PQgetResult(connection);
        if (!next)
            break;
        const ExecStatusType status = PQresultStatus(next);
        // A failure is the answer even if more follows; a copy waits for its rows.
        if (!answer || PQresultStatus(answer.get()) != PGRES_FATAL_ERROR)
            answer.reset(next);
        else
            PQclear(next);
        if (status == PGRES_COPY_IN || status == PGRES_COPY_OUT || status == PGRES_COPY_BOTH)
            return answer;
    }
    if (waited == Wait::TimedOut) {
        // The answer may still come, to a connection nobody reads in order any more.
        answer.reset();
        if (!m_lost)
            LoseConnection(QStringLiteral("the server did not answer within %1 s (timed out)")
                               .arg(AnswerDeadlineMs / 1000));
        return answer;
    }
    if (waited == Wait::GivenUp) {
        answer.reset();
        if (!m_lost)
            LoseConnection(QStringLiteral("qavex stopped waiting for the server's answer (given up)"));
        return answer;
    }
    if (waited == Wait::Failed) {
        answer.reset();
        NoteAnswerFailure(nullptr);
        if (!m_lost)
            LoseConnection(m_lastError);
    }
    return answer;
}
