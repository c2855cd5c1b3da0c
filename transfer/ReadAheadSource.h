#pragma once

#include "BookmarkLineSource.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Another source read on a thread of its own, a few batches ahead of the one who takes its lines:
// reading a file and storing its rows share two cores instead of taking turns on one. What was
// left out (NotPages, Skipped) and Failed are known once the last line is taken.
class ReadAheadSource : public BookmarkLineSource {
public:
    // While no line is ready, `whileWaiting` (when given) is called every few milliseconds with
    // how far the reading is; when it answers false the reading stops and Next ends (Stopped).
    explicit ReadAheadSource(std::unique_ptr<BookmarkLineSource> source,
                             std::function<bool(qint64, qint64)> whileWaiting = {});
    // Stops the reading where it is: an import cancelled midway reads no further.
    ~ReadAheadSource() override;
    ReadAheadSource(const ReadAheadSource&) = delete;
    ReadAheadSource& operator=(const ReadAheadSource&) = delete;

    bool Next(BookmarkTextFile::Line& line) override;
    qint64 Done() const override { return m_done; }
    qint64 Total() const override { return m_total; }
    qint64 Given() const override { return m_given; }
    bool Failed() const override { return m_failed; }
    bool Stopped() const override { return m_stopped; }
    QString SiteOfLast() const override { return m_lastSite; }

private:
    // Each line with its site, worked out here rather than on the thread that stores the rows.
    using Batch = std::vector<std::pair<BookmarkTextFile::Line, QString>>;
    void Read();

    std::unique_ptr<BookmarkLineSource> m_source;
    std::function<bool(qint64, qint64)> m_whileWaiting;
    bool m_stopped = false;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Batch> m_batches;     // under m_mutex
    std::deque<qint64> m_batchesEnd; // under m_mutex: where in the source each batch ends
    bool m_finished = false;         // under m_mutex
    bool m_stop = false;             // under m_mutex
    Batch m_taking;
    size_t m_next = 0;
    qint64 m_given = 0;
    QString m_lastSite;
    std::atomic<qint64> m_done{0};
    std::atomic<qint64> m_total{0};
    bool m_failed = false;
    std::thread m_reader;
};
