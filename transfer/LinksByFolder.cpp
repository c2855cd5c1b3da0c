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
        if (written <= 0)
            return false;
        data += written;
        size -= written;
        at += written;
    }
    return true;
}

} // namespace

LinksByFolder::LinksByFolder(qsizetype folders, QString spillDirectory, qsizetype budget)
    : m_spillDirectory(std::move(spillDirectory)), m_budget(budget), m_first(size_t(folders), -1),
      m_last(size_t(folders), -1), m_spilled(size_t(folders))
{
}

LinksByFolder::~LinksByFolder()
{
    if (m_spill >= 0)
        ::close(m_spill);
}

bool LinksByFolder::Add(qsizetype folder, QByteArrayView bytes)
{
    if (!m_arena.isEmpty() && m_arena.size() + bytes.size() > m_budget && !Spill())
        return false;
    const qsizetype index = qsizetype(m_held.size());
    m_held.push_back({m_arena.size(), bytes.size(), -1});
    m_arena.append(bytes);
    qsizetype& last = m_last[size_t(folder)];
    (last < 0 ? m_first[size_t(folder)] : m_held[size_t(last)].next) = index;
    last = index;
    return true;
}

bool LinksByFolder::GatherHeld(qsizetype folder, const Output& output)
{
    QByteArray part;
    for (qsizetype link = m_first[size_t(folder)]; link >= 0; link = m_held[size_t(link)].next) {
        part.append(m_arena.constData() + m_held[size_t(link)].at, m_held[size_t(link)].size);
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
    for (size_t folder = 0; folder < m_first.size(); ++folder) {
        if (m_first[folder] < 0)
            continue;
        const qint64 start = m_spillEnd;
        const bool written = GatherHeld(qsizetype(folder), [this](const QByteArray& part) {
            if (!WriteAll(m_spill, part.constData(), part.size(), m_spillEnd))
                return false;
            m_spillEnd += part.size();
            return true;
        });
        if (!written)
            return false;
        m_spilled[folder].push_back({start, m_spillEnd - start});
        m_first[folder] = m_last[folder] = -1;
    }
    // Their room is kept for the next links.
    m_arena.resize(0);
    m_held.clear();
    return true;
}

bool LinksByFolder::WriteOut(qsizetype folder, const Output& output)
{
    QByteArray part;
    for (const Chunk& chunk : m_spilled[size_t(folder)]) {
        for (qint64 done = 0; done < chunk.size;) {
            part.resize(qsizetype(std::min(PartBytes, chunk.size - done)));
            const ssize_t read = ::pread(m_spill, part.data(), size_t(part.size()), chunk.at + done);
            if (read < 0 && errno == EINTR)
                continue;
            if (read <= 0)
                return false;
            part.resize(qsizetype(read));
            if (!output(part))
                return false;
            done += read;
        }
    }
    m_spilled[size_t(folder)] = {};
    const bool written = GatherHeld(folder, output);
    m_first[size_t(folder)] = m_last[size_t(folder)] = -1;
    return written;
}
