#pragma once

#include "NativeFrames.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;
class QLocalSocket;

// qavex's end of the link to the browser extension: a socket only the user can open, where the
// host program brings the extension's messages, one frame each, and takes each answer back.
class BrowserLinkServer : public QObject {
    Q_OBJECT
public:
    // Answers one request through `reply` (an object the extension reads), now or later (once the
    // user has decided); the request's ID is added to it.
    using Reply = std::function<void(const QJsonObject& answer)>;
    using Answering = std::function<void(const QJsonObject& request, const Reply& reply)>;

    BrowserLinkServer(Answering answering, QObject* parent = nullptr);
    ~BrowserLinkServer() override;

    // Listens at `path`, taking over a socket file that no one answers at any more; false when
    // another qavex listens there or the socket could not be made (ErrorString says why).
    bool Listen(const QString& path);
    QString ErrorString() const { return m_error; }

private:
    void Accept();
    void Read(QLocalSocket* socket);

    Answering m_answering;
    QLocalServer* m_server;
    // A frame reader for each connected host.
    QHash<QLocalSocket*, NativeFrames::Reader> m_readers;
    QString m_error;
};
