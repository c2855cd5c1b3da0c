/*
 * Stores IDs as runs of a first ID and a count, with the total kept beside them. Append()
 * lengthens the last run or starts a new one, From() expands runs back into IDs, and Remove() cuts
 * runs apart.
 */
#include "AddedIds.h"

void AddedIds::Append(qint64 id)
{
    ++m_size;
    // 5, 6, 7, 9 become the runs {5, 3} and {9, 1}.
    if (!m_runs.empty() && m_runs.back().first + m_runs.back().count == id)
        ++m_runs.back().count;
    else
        m_runs.push_back({id, 1});
}

std::vector<qint64> AddedIds::From(qint64 from) const
{
    std::vector<qint64> ids;
    if (from >= m_size)
        return ids;
    ids.reserve(size_t(m_size - from));
    // Whole runs are skipped by count: with {5, 3} and {9, 2}, From(4) skips 3, then 1 more, and
    // gives 10.
    qint64 skip = from;
    for (const Run& run : m_runs) {
        if (skip >= run.count) {
            skip -= run.count;
            continue;
        }
        for (qint64 i = skip; i < run.count; ++i)
            ids.push_back(run.first + i);
        skip = 0;
    }
    return ids;
}

void AddedIds::Remove(const std::vector<qint64>& ids)
{
    if (ids.empty())
        return;
    std::vector<Run> kept;
    auto next = ids.begin();
    for (const Run& run : m_runs) {
        qint64 from = run.first;
        const qint64 end = run.first + run.count;
        // IDs of one import ascend, so the removed ones meet the runs in order.
        for (; next != ids.end() && *next < end; ++next) {
            // An ID between runs, or one given twice, is passed over and leaves m_size alone.
            if (*next < from)
                continue;
            // Taking 7 out of {5, 5} keeps {5, 2} and goes on from 8, which leaves {8, 2} as the
            // tail.
            if (*next > from)
                kept.push_back({from, *next - from});
            from = *next + 1;
            --m_size;
        }
        if (from < end)
            kept.push_back({from, end - from});
    }
    m_runs = std::move(kept);
}
