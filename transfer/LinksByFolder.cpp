/*
 * Collects byte runs per folder in memory and gives them back folder by folder, spilling to a
 * temporary file when an arena fills. Add appends to the filling arena; Spill swaps it with the
 * other, which the writing thread lays out in the file, noting a chunk for each folder that had
 * links. WriteOut then gives a folder's chunks followed by what is still in memory, so the order
 * of adding holds. The flag m_spillGiven, changed under the mutex, says which thread owns the
 * spilling arena, the chunk lists and the end offset.
 */
#include "LinksByFolder.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr qint64 PartBytes = 1 << 20;

bool WriteAll(int fd, const char* data, qint64 size, qint64 at)
{
    while (size > 0) {
        const ssize_t written = ::pwrite(fd, data, size_t(size), at);
        if (written < 0 && errno == EINTR)
            continue;
        // A write of nothing counts as failure, since retrying it could loop forever.
        if (written <= 0)
            return false;
        data += written;
        size -= written;
        at += written;
    }
    return true;
}

} // namespace

void LinksByFolder::Arena::Clear()
{
    // Their room is kept for the next links.
    bytes.resize(0);
    held.clear();
    std::fill(first.begin(), first.end(), -1);
    std::fill(last.begin(), last.end(), -1);
}

LinksByFolder::LinksByFolder(qsizetype folders, QString spillDirectory, qsizetype budget)
    : m_spillDirectory(std::move(spillDirectory)), m_budget(std::max<qsizetype>(budget / 2, 1)),
      m_spilled(size_t(folders))
{
    // Two arenas share the budget: one filled while the other is written.
    for (Arena* arena : {&m_filling, &m_spilling}) {
        arena->first.assign(size_t(folders), -1);
        arena->last.assign(size_t(folders), -1);
    }
}

LinksByFolder::~LinksByFolder()
{
    // The thread must be joined before the descriptor it writes to is closed.
    if (m_writer.joinable()) {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_writer.join();
    }
    if (m_spill >= 0)
        ::close(m_spill);
}

bool LinksByFolder::Add(qsizetype folder, QByteArrayView bytes)
{
    // An empty arena takes a link of any size, so one larger than the budget is still held whole.
    if (!m_filling.bytes.isEmpty() && m_filling.bytes.size() + bytes.size() > m_budget && !Spill())
        return false;
    const qsizetype index = qsizetype(m_filling.held.size());
    m_filling.held.push_back({m_filling.bytes.size(), bytes.size(), -1});
    m_filling.bytes.append(bytes);
    // Indices into `held` form the chain. If a folder's links get indices 0 and 5, `first` stays
    // 0, held[0].next becomes 5 and `last` becomes 5.
    qsizetype& last = m_filling.last[size_t(folder)];
    (last < 0 ? m_filling.first[size_t(folder)] : m_filling.held[size_t(last)].next) = index;
    last = index;
    return true;
}

bool LinksByFolder::GatherHeld(const Arena& arena, qsizetype folder, const Output& output)
{
    QByteArray part;
    for (qsizetype link = arena.first[size_t(folder)]; link >= 0; link = arena.held[size_t(link)].next) {
        part.append(arena.bytes.constData() + arena.held[size_t(link)].at, arena.held[size_t(link)].size);
        // Tested after a whole link is appended, so a part can pass PartBytes by up to that link's
        // size.
        if (part.size() >= PartBytes) {
            if (!output(part))
                return false;
            part.resize(0);
        }
    }
    return part.isEmpty() || output(part);
}

bool LinksByFolder::OpenSpill()
{
    if (m_spill >= 0)
        return true;
    // Unnamed: nothing is left behind, whatever ends the process.
    m_spill = ::open(QFile::encodeName(m_spillDirectory).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (m_spill < 0 && (errno == EOPNOTSUPP || errno == EISDIR)) {
        // A file system without unnamed files: named for an instant.
        QByteArray name = QFile::encodeName(m_spillDirectory + QStringLiteral("/.qavex-export-XXXXXX"));
        // The call replaces the X's in `name` itself, which is why the same buffer is unlinked.
        m_spill = ::mkostemp(name.data(), O_CLOEXEC);
        if (m_spill >= 0)
            ::unlink(name.constData());
    }
    return m_spill >= 0;
}

bool LinksByFolder::Spill()
{
    if (!OpenSpill())
        return false;
    // Started at the first spill, after the descriptor is set, which the thread reads without the
    // lock.
    if (!m_writer.joinable())
        m_writer = std::thread([this] { WriteSpills(); });
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_spillGiven; });
        if (m_spillFailed)
            return false;
        std::swap(m_filling, m_spilling);
        m_spillGiven = true;
    }
    m_changed.notify_all();
    // After the swap this is the arena written earlier; its old links are already in the file.
    m_filling.Clear();
    return true;
}

bool LinksByFolder::SpillWritten()
{
    if (!m_writer.joinable())
        return true;
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_spillGiven; });
    return !m_spillFailed;
}

void LinksByFolder::WriteSpills()
{
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_stop || m_spillGiven; });
            if (m_stop)
                return;
        }
        bool written = true;
        for (size_t folder = 0; written && folder < m_spilled.size(); ++folder) {
            if (m_spilling.first[folder] < 0)
                continue;
            // With the end at 1000, folders of 300 and 500 bytes get the chunks {1000, 300} and
            // {1300, 500}.
            const qint64 start = m_spillEnd;
            written = GatherHeld(m_spilling, qsizetype(folder), [this](const QByteArray& part) {
                if (!WriteAll(m_spill, part.constData(), part.size(), m_spillEnd))
                    return false;
                m_spillEnd += part.size();
                return true;
            });
            m_spilled[folder].push_back({start, m_spillEnd - start});
        }
        {
            const std::lock_guard lock(m_mutex);
            // A failure sticks: each later Spill and WriteOut then returns false.
            m_spillFailed = m_spillFailed || !written;
            m_spillGiven = false;
        }
        m_changed.notify_all();
    }
}

bool LinksByFolder::WriteOut(qsizetype folder, const Output& output)
{
    // The writing thread fills the chunk lists, so they are read only once it is idle.
    if (!SpillWritten())
        return false;
    QByteArray part;
    for (const Chunk& chunk : m_spilled[size_t(folder)]) {
        for (qint64 done = 0; done < chunk.size;) {
            part.resize(qsizetype(std::min(PartBytes, chunk.size - done)));
            const ssize_t read = ::pread(m_spill, part.data(), size_t(part.size()), chunk.at + done);
            if (read < 0 && errno == EINTR)
                continue;
            if (read <= 0)
                return false;
            // A read may come up short; the part shrinks to what came and the next one starts
            // there.
            part.resize(qsizetype(read));
            if (!output(part))
                return false;
            done += read;
        }
    }
    m_spilled[size_t(folder)] = {};
    const bool written = GatherHeld(m_filling, folder, output);
    // Unchains the links so that they are not given again; their bytes stay in the arena until it
    // is cleared.
    m_filling.first[size_t(folder)] = m_filling.last[size_t(folder)] = -1;
    return written;
}
