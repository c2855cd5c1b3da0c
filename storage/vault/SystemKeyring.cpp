/*
 * Reads, writes and removes items in the system keyring and turns QtKeychain's asynchronous jobs
 * into plain calls. Each operation builds a job and hands it to Wait, which starts it and blocks
 * until it finishes, the time is up or the user gives up. The waiter is one setting for the whole
 * process, used on the application's main thread; other threads, or a program without a waiter,
 * run a local event loop.
 */
#include "SystemKeyring.h"

#include "SecretBytes.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <memory>

namespace {

SystemKeyring::Waiter& WindowWaiter()
{
    static SystemKeyring::Waiter waiter;
    return waiter;
}

// The job deletes itself when it finishes; an answer that comes after the timeout lands here
// and is dropped.
SystemKeyring::Answer Wait(QKeychain::Job* job, int timeoutMs)
{
    // Shared with the handler, because a job that finishes after the timeout still runs it when
    // Wait has long returned.
    auto answer = std::make_shared<SystemKeyring::Answer>();
    auto done = std::make_shared<bool>(false);
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, job, [answer, done, &loop](QKeychain::Job* finished) {
        // Must come before the loop is touched: after a timeout or a cancel, `loop` no longer
        // exists.
        if (*done)
            return;
        *done = true;
        answer->answered = true;
        answer->ok = finished->error() == QKeychain::NoError;
        answer->missing = finished->error() == QKeychain::EntryNotFound;
        answer->error = finished->errorString();
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(finished)) {
            // A buffer of our own; the job's copy is zeroed before the job goes.
            QByteArray held = read->binaryData();
            answer->data = QByteArray(held.constData(), held.size());
            WipeShared(held);
        }
        loop.quit();
    });
    job->setAutoDelete(true);
    job->start();
    const SystemKeyring::Waiter& waiter = WindowWaiter();
    if (waiter && QThread::currentThread() == QCoreApplication::instance()->thread()) {
        QElapsedTimer clock;
        clock.start();
        // The waiter's condition also turns true when the time is up, so true does not mean an
        // answer; the check at the end tells the two apart.
        const bool waited = *done || waiter([&] { return *done || clock.elapsed() >= timeoutMs; });
        // Setting `done` here makes the handler drop a late answer.
        if (!waited && !*done) {
            *done = true;
            answer->cancelled = true;
            answer->error = QStringLiteral("已取消");
            return *answer;
        }
    } else {
        QTimer::singleShot(timeoutMs, &loop, [&loop] { loop.quit(); });
        // The job may have finished inside start(); a quit before exec would be lost and the loop
        // would run until the timeout.
        if (!*done)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!*done) {
        *done = true;
        answer->error = QStringLiteral("timeout");
    }
    return *answer;
}

} // namespace

void SystemKeyring::SetWaiter(Waiter waiter)
{
    WindowWaiter() = std::move(waiter);
}

SystemKeyring::SystemKeyring(QString service, int timeoutMs)
    : m_service(std::move(service)), m_timeoutMs(timeoutMs)
{
}

SystemKeyring::Answer SystemKeyring::Read(const QString& item) const
{
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(item);
    return Wait(job, m_timeoutMs);
}

SystemKeyring::Answer SystemKeyring::Write(const QString& item, const QByteArray& data) const
{
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(item);
    // The job's copy, zeroed once it is written; a job still running keeps it.
    QByteArray held(data.constData(), data.size());
    job->setBinaryData(held);
    Answer answer = Wait(job, m_timeoutMs);
    // True for an error answer as well; after a timeout or a cancel the job may still need the
    // bytes.
    if (answer.answered)
        WipeShared(held);
    return answer;
}

SystemKeyring::Answer SystemKeyring::Remove(const QString& item) const
{
    auto* job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(item);
    return Wait(job, m_timeoutMs);
}
