/*
 * Runs another line source on its own thread and passes its lines to the taker in batches through
 * a bounded queue. Read fills a batch without the lock and takes the mutex only to queue it; Next
 * takes a whole batch under the lock and then serves lines from it without locking. One condition
 * variable serves both directions: room in the queue and batches ready.
 */
#include "ReadAheadSource.h"

#include "RegistrableDomain.h"

#include <chrono>

namespace {

constexpr size_t BatchSize = 512;
// Enough to keep the taker busy while the reader waits for a disk; little memory.
constexpr size_t BatchesAhead = 16;
// A window waiting for a slow disk still repaints and takes 取消 this often.
constexpr auto WaitTurn = std::chrono::milliseconds(20);

} // namespace

// The total is read before the thread starts, as from then on the source belongs to the reader.
// The thread is the last member, so everything it uses is already built.
ReadAheadSource::ReadAheadSource(std::unique_ptr<BookmarkLineSource> source,
                                 std::function<bool(qint64, qint64)> whileWaiting)
    : m_source(std::move(source)), m_whileWaiting(std::move(whileWaiting)), m_total(m_source->Total()),
      m_reader([this] { Read(); })
{
}

// Joining is needed before the members go; a reader in the middle of a batch finishes it before it
// sees the stop.
ReadAheadSource::~ReadAheadSource()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_reader.join();
}

void ReadAheadSource::Read()
{
    for (;;) {
        Batch batch;
        batch.reserve(BatchSize);
        BookmarkTextFile::Line line;
        bool more = true;
        while (batch.size() < BatchSize && (more = m_source->Next(line))) {
            QString site = SiteOfAddress(line.address);
            batch.emplace_back(std::move(line), std::move(site));
        }
        m_done = m_source->Done();
        m_total = m_source->Total();
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_stop || m_batches.size() < BatchesAhead; });
        if (m_stop)
            return;
        // An empty batch must not be queued, since Next takes the first line of any batch without
        // checking.
        if (!batch.empty()) {
            m_batches.push_back(std::move(batch));
            m_batchesEnd.push_back(m_done);
        }
        if (!more) {
            m_finished = true;
            lock.unlock();
            m_changed.notify_all();
            return;
        }
        lock.unlock();
        m_changed.notify_all();
    }
}

bool ReadAheadSource::Next(BookmarkTextFile::Line& line)
{
    if (m_next == m_taking.size()) {
        std::unique_lock lock(m_mutex);
        const auto ready = [this] { return m_finished || !m_batches.empty(); };
        while (m_whileWaiting && !m_changed.wait_for(lock, WaitTurn, ready)) {
            // The lock is released during the callback so that the reader can queue a batch
            // meanwhile.
            lock.unlock();
            const bool goOn = m_whileWaiting(m_done, m_total);
            lock.lock();
            if (!goOn) {
                m_stop = true;
                m_stopped = true;
                lock.unlock();
                m_changed.notify_all();
                return false;
            }
        }
        m_changed.wait(lock, ready);
        if (m_batches.empty()) {
            // The reader is done with the source: what it left out can be told.
            m_notPages = m_source->NotPages();
            m_skipped = m_source->Skipped();
            m_failed = m_source->Failed();
            return false;
        }
        m_taking = std::move(m_batches.front());
        m_batches.pop_front();
        // Moves a batch at a time: it tells where the batch ends, not the current line.
        m_given = m_batchesEnd.front();
        m_batchesEnd.pop_front();
        m_next = 0;
        lock.unlock();
        m_changed.notify_all();
    }
    line = std::move(m_taking[m_next].first);
    m_lastSite = std::move(m_taking[m_next].second);
    ++m_next;
    return true;
}
