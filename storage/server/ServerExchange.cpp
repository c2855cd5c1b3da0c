// ServerStore: every exchange with the server ends within a deadline. The connection is left in
// libpq's nonblocking mode, a query is sent, written out and its answer read with the socket
// waited on for the time left only: a server gone silent (stopped, a network that drops packets)
// fails the act after seconds instead of holding the window until it answers again.
#include "ServerStore.h"

#include <QDeadlineTimer>

#include <libpq-fe.h>

#include <cerrno>
#include <poll.h>

namespace {

enum class Wait { Ready, Failed, TimedOut };

// Waits for the socket to become readable (or writable too); EINTR (a signal) waits on.
Wait WaitForSocket(PGconn* connection, bool writing, const QDeadlineTimer& deadline)
{
    pollfd socket{PQsocket(connection), short(POLLIN | (writing ? POLLOUT : 0)), 0};
    if (socket.fd < 0)
        return Wait::Failed;
    for (;;) {
        const qint64 left = deadline.remainingTime();
        if (left == 0)
            return Wait::TimedOut;
        const int ready = poll(&socket, 1, int(std::min<qint64>(left, 1000)));
        if (ready > 0)
            return Wait::Ready;
        if (ready < 0 && errno != EINTR)
            return Wait::Failed;
    }
}

} // namespace

bool ServerStore::SetNonblocking()
{
    PGconn* connection = Connection();
    return connection && PQsetnonblocking(connection, 1) == 0;
}

ServerStore::Answer ServerStore::Exchange(const std::function<int(pg_conn*)>& send)
{
    Answer answer(nullptr, &PQclear);
    PGconn* connection = Connection();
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
        else if ((waited = WaitForSocket(connection, true, deadline)) == Wait::Ready &&
                 !PQconsumeInput(connection))
            waited = Wait::Failed;
    }
    for (;;) {
        while (waited == Wait::Ready && PQisBusy(connection)) {
            if ((waited = WaitForSocket(connection, false, deadline)) == Wait::Ready &&
                !PQconsumeInput(connection))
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
    if (waited == Wait::Failed) {
        answer.reset();
        NoteAnswerFailure(nullptr);
        if (!m_lost)
            LoseConnection(m_lastError);
    }
    return answer;
}
