/*
 * Keeps a long list of row IDs as a sequence of blocks, each in the cheapest form that can hold
 * its IDs. Block starts are kept in a parallel vector because erasing leaves blocks of uneven
 * length, so a row's block has to be looked up, not divided out. Lookups remember the last block
 * found, even in const reads. Edits widen a block before storing an ID it cannot express, and
 * erasing renumbers the starts that follow.
 */
#include "ListIds.h"

#include <algorithm>
#include <limits>

namespace {

// Offsets are unsigned, so an ID below base does not fit, however close it is.
bool FitsNear(qint64 id, qint64 base)
{
    return id >= base && quint64(id - base) <= std::numeric_limits<uint32_t>::max();
}

} // namespace

// Goes only from Run to Near or Far, or from Near to Far, and leaves count alone: callers store
// the new ID afterwards. Base never moves down, so an ID below it makes the block Far.
void ListIds::Block::Widen(qint64 id)
{
    if (kind == Run) {
        if (FitsNear(id, base)) {
            near.resize(count);
            for (uint32_t i = 0; i < count; ++i)
                near[i] = i;
            kind = Near;
            return;
        }
        far.resize(count);
        for (uint32_t i = 0; i < count; ++i)
            far[i] = base + i;
        kind = Far;
        return;
    }
    if (kind == Near && !FitsNear(id, base)) {
        far.resize(count);
        for (uint32_t i = 0; i < count; ++i)
            far[i] = base + near[i];
        near = {};
        kind = Far;
    }
}

// Needs at least one ID. 7, 5, 6 is no run, so it becomes Near with base 5 and offsets 2, 0, 1.
ListIds::Block ListIds::Block::Of(const qint64* ids, uint32_t count)
{
    Block block;
    block.count = count;
    block.base = ids[0];
    bool run = true;
    qint64 lowest = ids[0];
    qint64 highest = ids[0];
    for (uint32_t i = 1; i < count; ++i) {
        run = run && ids[i] == ids[0] + i;
        lowest = std::min(lowest, ids[i]);
        highest = std::max(highest, ids[i]);
    }
    if (run)
        return block;
    if (FitsNear(highest, lowest)) {
        block.kind = Near;
        block.base = lowest;
        block.near.resize(count);
        for (uint32_t i = 0; i < count; ++i)
            block.near[i] = uint32_t(ids[i] - lowest);
        return block;
    }
    block.kind = Far;
    block.far.assign(ids, ids + count);
    return block;
}

size_t ListIds::BlockOf(size_t row) const
{
    // Rows are mostly read one after another: the block of the last row, or the next one.
    for (size_t block : {m_lastBlock, m_lastBlock + 1}) {
        if (block < m_blocks.size() && row >= m_starts[block] &&
            row - m_starts[block] < m_blocks[block].count) {
            m_lastBlock = block;
            return block;
        }
    }
    // The last start not beyond the row: with starts 0, 1024, 2048, row 1500 gives index 2 less 1.
    // The row must exist.
    m_lastBlock = size_t(std::upper_bound(m_starts.begin(), m_starts.end(), row) - m_starts.begin()) - 1;
    return m_lastBlock;
}

void ListIds::Set(size_t row, qint64 id)
{
    Block& block = m_blocks[BlockOf(row)];
    // BlockOf has just left this row's block in m_lastBlock.
    const uint32_t i = uint32_t(row - m_starts[m_lastBlock]);
    if (block.At(i) == id)
        return;
    // A different ID always breaks a run, so after this the block is Near or Far.
    block.Widen(id);
    if (block.kind == Block::Near)
        block.near[i] = uint32_t(id - block.base);
    else
        block.far[i] = id;
}

void ListIds::PushBack(qint64 id)
{
    if (m_blocks.empty() || m_blocks.back().count == BlockRows) {
        m_starts.push_back(m_size);
        m_blocks.push_back(Block::Of(&id, 1));
        ++m_size;
        return;
    }
    Block& block = m_blocks.back();
    // A run of 10, 11, 12 takes 13 by count alone; 20 turns it into offsets 0, 1, 2 before 10 is
    // added. Widen fills count entries, so count grows last.
    if (block.kind != Block::Run || id != block.base + block.count)
        block.Widen(id);
    if (block.kind == Block::Near)
        block.near.push_back(uint32_t(id - block.base));
    else if (block.kind == Block::Far)
        block.far.push_back(id);
    ++block.count;
    ++m_size;
}

void ListIds::Append(const std::vector<qint64>& ids)
{
    size_t next = 0;
    // Tops up the last block first; the rest is cut into whole blocks whose form is chosen with
    // all their IDs known.
    while (next < ids.size() && !m_blocks.empty() && m_blocks.back().count < BlockRows)
        PushBack(ids[next++]);
    m_blocks.reserve(m_blocks.size() + (ids.size() - next + BlockRows - 1) / BlockRows);
    m_starts.reserve(m_blocks.capacity());
    while (next < ids.size()) {
        const uint32_t count = uint32_t(std::min<size_t>(BlockRows, ids.size() - next));
        m_starts.push_back(m_size);
        m_blocks.push_back(Block::Of(ids.data() + next, count));
        m_size += count;
        next += count;
    }
}

void ListIds::Erase(size_t first, size_t last)
{
    if (first >= last)
        return;
    size_t block = BlockOf(first);
    const size_t changedFrom = block;
    size_t left = last - first;
    uint32_t from = uint32_t(first - m_starts[block]);
    while (left > 0) {
        Block& b = m_blocks[block];
        const uint32_t taken = uint32_t(std::min<size_t>(left, b.count - from));
        left -= taken;
        // The next block slides into this index, so block stays put.
        if (taken == b.count) {
            m_blocks.erase(m_blocks.begin() + std::ptrdiff_t(block));
            m_starts.erase(m_starts.begin() + std::ptrdiff_t(block));
            continue;
        }
        if (b.kind == Block::Run) {
            if (from == 0) {
                b.base += taken;
            } else if (from + taken < b.count) {
                // Out of the middle of a run: the rest runs on in a block of its own.
                Block rest;
                // Erasing rows 3 to 5 of a run of ten from 100 leaves 100 to 102 here and 106 to
                // 109 in the new block. Count still includes the taken rows, which are subtracted
                // below; the start of 0 is set by Restart.
                rest.base = b.base + from + taken;
                rest.count = b.count - from - taken;
                b.count = from + taken;
                m_blocks.insert(m_blocks.begin() + std::ptrdiff_t(block) + 1, std::move(rest));
                m_starts.insert(m_starts.begin() + std::ptrdiff_t(block) + 1, 0);
            }
        } else if (b.kind == Block::Near) {
            b.near.erase(b.near.begin() + from, b.near.begin() + from + taken);
        } else {
            b.far.erase(b.far.begin() + from, b.far.begin() + from + taken);
        }
        // Indexed anew, since the insert above may have invalidated b.
        m_blocks[block].count -= taken;
        ++block;
        from = 0;
    }
    m_size -= last - first;
    Restart(changedFrom);
}

// Starts before fromBlock must already be right; past the last block there is nothing to renumber.
void ListIds::Restart(size_t fromBlock)
{
    size_t start = fromBlock == 0 ? 0 : m_starts[fromBlock - 1] + m_blocks[fromBlock - 1].count;
    for (size_t block = fromBlock; block < m_blocks.size(); ++block) {
        m_starts[block] = start;
        start += m_blocks[block].count;
    }
    // The remembered block may have been erased.
    m_lastBlock = 0;
}

void ListIds::Clear()
{
    m_blocks.clear();
    m_starts.clear();
    m_size = 0;
    m_lastBlock = 0;
}
