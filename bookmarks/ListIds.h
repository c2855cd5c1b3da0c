#pragma once

#include <QtGlobal>

#include <cstdint>
#include <vector>

// The IDs of a list's rows in little memory. A list's IDs mostly follow one another (显示全部 of
// ten million after a few deletions is a few runs) or lie close together (a category, a search),
// and ten million of them held as they are take 80 MB. They are kept in blocks of up to BlockRows
// rows, each a run (nothing stored), offsets from its lowest ID (four bytes a row) or the IDs
// themselves. Reading rows one after another costs no search.
class ListIds {
public:
    ListIds() = default;
    explicit ListIds(const std::vector<qint64>& ids) { Append(ids); }

    size_t Size() const { return m_size; }
    bool Empty() const { return m_size == 0; }
    qint64 At(size_t row) const
    {
        const size_t block = BlockOf(row);
        return m_blocks[block].At(uint32_t(row - m_starts[block]));
    }
    void Set(size_t row, qint64 id);
    void PushBack(qint64 id);
    void Append(const std::vector<qint64>& ids);
    // Rows [first, last) taken out.
    void Erase(size_t first, size_t last);
    void Clear();

private:
    static constexpr uint32_t BlockRows = 1024;
    struct Block {
        enum Kind : uint8_t { Run, Near, Far };
        Kind kind = Run;
        uint32_t count = 0;
        qint64 base = 0;            // Run: the first ID; Near: the lowest
        std::vector<uint32_t> near; // Near: each ID less base
        std::vector<qint64> far;    // Far: each ID
        qint64 At(uint32_t i) const
        {
            return kind == Run ? base + i : kind == Near ? base + near[i] : far[i];
        }
        // Offsets or IDs in place of a run, then of offsets where `id` would not fit them.
        void Widen(qint64 id);
        static Block Of(const qint64* ids, uint32_t count);
    };
    size_t BlockOf(size_t row) const;
    void Restart(size_t fromBlock);

    std::vector<Block> m_blocks;
    std::vector<size_t> m_starts; // the first row of each block
    size_t m_size = 0;
    mutable size_t m_lastBlock = 0;
};
