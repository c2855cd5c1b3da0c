#pragma once

#include <QString>
#include <QVariantList>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;

// IDs gathered in the order of their rows: IDs are dense, so they are marked in a bitmap as they
// come and read back in order into a list made once at its size, which costs a tenth of growing
// and sorting a list of a million (fresh memory is slow to touch). Sparse IDs go into a list.
class IdGatherer {
public:
    void Add(qint64 id)
    {
        ++m_count;
        if (m_sparse) {
            m_list.push_back(id);
            return;
        }
        if (id < 0 || quint64(id) > quint64(m_count) * 32 + (1u << 20)) {
            // The marks are read out while they are still what Ids() reads.
            m_list = Ids();
            m_list.push_back(id);
            m_sparse = true;
            m_marks = {};
            return;
        }
        if (quint64(id) >= m_marks.size())
            m_marks.resize(std::max<size_t>(size_t(id) + 1, m_marks.size() * 2));
        m_marks[size_t(id)] = true;
    }
    // In ascending order.
    std::vector<qint64> Ids() const
    {
        if (m_sparse) {
            std::vector<qint64> ids = m_list;
            std::sort(ids.begin(), ids.end());
            return ids;
        }
        std::vector<qint64> ids(m_count);
        size_t next = 0;
        for (size_t id = 0; id < m_marks.size() && next < ids.size(); ++id) {
            if (m_marks[id])
                ids[next++] = qint64(id);
        }
        // The same ID twice (no table of ours gives that): what was marked, no more.
        ids.resize(next);
        return ids;
    }

private:
    std::vector<bool> m_marks;
    std::vector<qint64> m_list;
    size_t m_count = 0;
    bool m_sparse = false;
};

// The IDs `statement` selects (its first column), read on `connection`; on a connection of qavex's
// own (`ownConnection`) they are gathered by a function registered on it. Nullopt, with `error`,
// when the reading failed.
std::optional<std::vector<qint64>> GatherIds(sqlite3* connection, bool ownConnection,
                                             const QString& statement, const QVariantList& args,
                                             QString& error);

using SqliteConnection = std::shared_ptr<sqlite3>;

// A read-only connection of its own to the file at `path`; null, with `error`, when it does not open.
SqliteConnection OpenAside(const QString& path, QString& error);
