/*
 * Makes one process the owner of a collection through an exclusive file lock, and lets a later
 * start ask that owner to show its window. ClaimCollection tries the lock first: the winner clears
 * the socket name and listens on it, while a loser connects to that name, sends a request line and
 * waits for the reply. Requests that arrive before ShowOnRequest has supplied a window are parked
 * in m_waiting and answered from there.
 */
#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The newline is part of the exchange: both ends wait for a full line and compare it whole.
const QByteArray Raise = QByteArrayLiteral("raise\n");
const QByteArray Raised = QByteArrayLiteral("raised\n");
// Applies to each wait on its own, so connecting, writing and reading can together take longer
// than 3000 ms.
constexpr int AnswerWaitMs = 3000;

// Beside the collection, so that two qavex of it meet whatever their environments say; where the
// program directory takes no file, in the user's runtime directory as the socket.
QString LockPath(const QString& programDirectory)
{
    return QDir(programDirectory).filePath(QStringLiteral(".qavex.lock"));
}

QString SessionLockPath(const QString& name)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // This directory can serve several collections, so the lock carries the socket name with its
    // hash instead of one fixed file name.
    const QString directory = !runtime.isEmpty() && QDir(runtime).exists() ? runtime : QDir::tempPath();
    return QDir(directory).filePath(name + QStringLiteral(".lock"));
}

int OpenLock(const QString& path)
{
    // Never through a link another user may have left.
    return ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
}

} // namespace

SingleInstance::SingleInstance(const QString& programDirectory, QObject* parent)
    : QObject(parent), m_name(ServerName(programDirectory)), m_directory(programDirectory)
{
}

QString SingleInstance::ServerName(const QString& programDirectory)
{
    // Resolves symbolic links, so two routes to one directory give one name; it is empty for a
    // directory that does not exist, hence the absolute path instead.
    const QString canonical = QDir(programDirectory).canonicalPath();
    const QByteArray key = (canonical.isEmpty() ? QDir(programDirectory).absolutePath() : canonical).toUtf8();
    return QStringLiteral("qavex-") +
           QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24));
}

SingleInstance::~SingleInstance()
{
    // Closing drops the lock. The file stays: were it unlinked, one process could lock the old
    // file and another a new one.
    if (m_lock >= 0)
        ::close(m_lock);
}

bool SingleInstance::HoldCollection()
{
    // flock treats a second open of the file as a rival, so trying again here would fail against
    // our own lock.
    if (m_lock >= 0)
        return true;
    int fd = OpenLock(LockPath(m_directory));
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
        fd = OpenLock(SessionLockPath(m_name));
    if (fd < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Copied first, since later calls may overwrite errno.
        const int why = errno;
        m_heldElsewhere = why == EWOULDBLOCK;
        m_error = QString::fromLocal8Bit(std::strerror(why));
        ::close(fd);
        return false;
    }
    m_lock = fd;
    return true;
}

bool SingleInstance::HandOverToRunning() const
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(AnswerWaitMs))
        return false;
    socket.write(Raise);
    if (!socket.waitForBytesWritten(AnswerWaitMs))
        return false;
    // The reply may come in pieces; a disconnect or timeout ends the wait.
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(AnswerWaitMs))
            return false;
    }
    return socket.readLine() == Raised;
}

bool SingleInstance::Listen()
{
    if (m_server->listen(m_name))
        return true;
    m_error = m_server->errorString();
    return false;
}

SingleInstance::Claim SingleInstance::ClaimCollection()
{
    m_server = new QLocalServer(this);
    // Only this user may ask.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Answer(socket); });
        }
    });
    if (!HoldCollection()) {
        if (!m_heldElsewhere)
            return Claim::Failed;
        return HandOverToRunning() ? Claim::HandedOver : Claim::Busy;
    }
    // Holding the lock, any socket of this name is a crashed run's.
    QLocalServer::removeServer(m_name);
    return Listen() ? Claim::Ours : Claim::Failed;
}

void SingleInstance::ShowOnRequest(QWidget* window)
{
    m_window = window;
    const QList<QPointer<QLocalSocket>> waiting = std::exchange(m_waiting, {});
    for (const QPointer<QLocalSocket>& socket : waiting) {
        if (socket)
            Answer(socket);
    }
}

void SingleInstance::Answer(QLocalSocket* socket)
{
    // The request stays unread in its socket until a window exists. readyRead can fire repeatedly,
    // so each socket is parked once.
    if (!m_window) {
        if (!m_waiting.contains(socket))
            m_waiting.append(socket);
        return;
    }
    if (!socket->canReadLine() || socket->readLine() != Raise)
        return;
    m_window->showNormal();
    m_window->raise();
    m_window->activateWindow();
    socket->write(Raised);
    socket->flush();
}
