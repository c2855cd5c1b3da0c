// One round trip of the browser extension's link (goal 10 ms): a message written to the real host
// as the browser writes it, carried to qavex's end on its socket, answered, and read back.
#include "BrowserLinkPath.h"
#include "BrowserLinkServer.h"
#include "ExtensionRequests.h"
#include "NativeFrames.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 500;
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());

    // qavex's end turns on a thread of its own, as the window's thread would.
    QThread qavexThread;
    qavexThread.start();
    BrowserLinkServer* qavex = nullptr;
    bool listening = false;
    QObject anchor;
    anchor.moveToThread(&qavexThread);
    QMetaObject::invokeMethod(
        &anchor,
        [&] {
            qavex = new BrowserLinkServer(&ExtensionRequests::Answer);
            listening = qavex->Listen(BrowserLinkPath());
        },
        Qt::BlockingQueuedConnection);
    if (!listening)
        return 1;

    QProcess host;
    host.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../qavex-browser-host"), {});
    if (!host.waitForStarted())
        return 1;
    const std::string frame =
        NativeFrames::Framed(R"({"type":"logins","url":"https://a.cn/","requestId":1})");
    std::vector<double> times;
    NativeFrames::Reader reader;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        host.write(frame.data(), qint64(frame.size()));
        host.waitForBytesWritten();
        std::optional<NativeFrames::Reader::Frame> answer;
        while (!answer && host.waitForReadyRead(5000)) {
            const QByteArray bytes = host.readAllStandardOutput();
            reader.Feed({bytes.constData(), size_t(bytes.size())});
            answer = reader.Next();
        }
        if (!answer)
            return 1;
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    host.closeWriteChannel();
    host.waitForFinished();
    QMetaObject::invokeMethod(
        &anchor, [&] { delete qavex; }, Qt::BlockingQueuedConnection);
    qavexThread.quit();
    qavexThread.wait();

    std::sort(times.begin(), times.end());
    std::printf("host round trip, %d runs: median %.3f ms, 95th %.3f ms, at most %.3f ms (goal 10 ms)\n",
                runs, times[times.size() / 2], times[times.size() * 95 / 100], times.back());
    return 0;
}
