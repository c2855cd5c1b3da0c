#include "BrowserLinkServer.h"

#include "HostLinkTexts.h"

#include <QFile>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whether the process at the other end runs as this user: the socket's own permissions say the
// same, but a directory made by someone else would not.
bool PeerIsThisUser(const QLocalSocket& socket)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    return getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           peer.uid == getuid();
}

void Send(QLocalSocket& socket, const QJsonObject& answer)
{
    const QByteArray json = QJsonDocument(answer).toJson(QJsonDocument::Compact);
    if (json.size() > qsizetype(NativeFrames::LargestMessage))
        return Send(socket, {{QStringLiteral("ok"), false},
                             {QStringLiteral("error"), HostLinkTexts::AnswerTooLong},
                             {QStringLiteral("requestId"), answer.value(QStringLiteral("requestId"))}});
    const std::string framed = NativeFrames::Framed({json.constData(), size_t(json.size())});
    socket.write(framed.data(), qint64(framed.size()));
}

} // namespace

BrowserLinkServer::BrowserLinkServer(Answering answering, QObject* parent)
    : QObject(parent), m_answering(std::move(answering)), m_server(new QLocalServer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &BrowserLinkServer::Accept);
}

BrowserLinkServer::~BrowserLinkServer()
{
    m_server->close();
}

bool BrowserLinkServer::Listen(const QString& path)
{
    // Asked first: Qt puts a socket of the user's alone in place by renaming it over whatever is
    // there, so a qavex already listening would lose its socket unheard.
    QLocalSocket probe;
    probe.connectToServer(path);
    if (probe.waitForConnected(200)) {
        m_error = QStringLiteral("另一个 qavex 已在 %1 接收浏览器扩展的消息").arg(path);
        return false;
    }
    // A socket left by a qavex that ended unannounced refuses at once and is taken over; any
    // other file there is not ours and stays.
    struct stat status {};
    if (lstat(QFile::encodeName(path).constData(), &status) == 0) {
        if (!S_ISSOCK(status.st_mode)) {
            m_error = QStringLiteral("%1 已被其他文件占用").arg(path);
            return false;
        }
        QLocalServer::removeServer(path);
    }
    if (m_server->listen(path))
        return true;
    m_error = m_server->errorString();
    return false;
}

void BrowserLinkServer::Accept()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (!PeerIsThisUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_readers.insert(socket, {});
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Read(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            m_readers.remove(socket);
            socket->deleteLater();
        });
    }
}

void BrowserLinkServer::Read(QLocalSocket* socket)
{
    const auto reader = m_readers.find(socket);
    if (reader == m_readers.end())
        return;
    const QByteArray bytes = socket->readAll();
    reader->Feed({bytes.constData(), size_t(bytes.size())});
    while (const auto frame = reader->Next()) {
        // The host lets through only objects of a size it accepts; anything else did not come
        // from it.
        const QJsonObject request =
            frame->problem == NativeFrames::Reader::Problem::None
                ? QJsonDocument::fromJson(QByteArray::fromStdString(frame->message)).object()
                : QJsonObject();
        const QJsonValue id = request.value(QStringLiteral("requestId"));
        // A host gone by the time the user has decided gets nothing.
        const Reply reply = [socket = QPointer<QLocalSocket>(socket), id](QJsonObject answer) {
            if (!id.isUndefined())
                answer.insert(QStringLiteral("requestId"), id);
            if (socket)
                Send(*socket, answer);
        };
        if (request.isEmpty())
            reply({{QStringLiteral("ok"), false}, {QStringLiteral("error"), HostLinkTexts::NotJson}});
        else
            m_answering(request, reply);
    }
}
