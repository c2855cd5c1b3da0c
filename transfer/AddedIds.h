#pragma once

#include <QtGlobal>

#include <vector>

// The IDs of the rows an import added, in the order they were stored, kept as runs: a writer's IDs
// follow one another, so ten million take a few bytes where a list of them took 80 MB and twice that
// while it grew.
class AddedIds {
public:
    void Append(qint64 id);
    qint64 size() const { return m_size; }
    // Leaves out `ids` (in ascending order).
    void Remove(const std::vector<qint64>& ids);
    // The IDs from the `from`-th on.
    std::vector<qint64> From(qint64 from) const;

private:
    struct Run {
        qint64 first;
        qint64 count;
    };
    std::vector<Run> m_runs;
    qint64 m_size = 0;
};
