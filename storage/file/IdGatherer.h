#pragma once

#include <QString>
#include <QVariantList>

#include <algorithm>
#include <bit>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;

// IDs gathered in the order of their rows: IDs are dense, so they are marked in a bitmap as they
// come and read back in order into a list made once at its size, which costs a tenth of growing
// and sorting a list of a million (fresh memory is slow to touch). The bitmap starts at the lowest
// ID met, not at 0: a collection emptied and filled again numbers its rows on from where it was.
// Sparse IDs go into a list.
class IdGatherer {
public:
    void Add(qint64 id)
    {
        ++m_count;
        if (m_sparse) {
            m_list.push_back(id);
            return;
        }
        if (!Mark(id)) {
            // The marks are read out while they are still what Ids() reads.
            m_list = Ids();
            m_list.push_back(id);
            m_sparse = true;
            m_words = {};
        }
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
        for (size_t word = 0; word < m_words.size() && next < ids.size(); ++word) {
            for (quint64 bits = m_words[word]; bits != 0 && next < ids.size(); bits &= bits - 1)
                ids[next++] = qint64((m_firstWord + word) * 64 + quint64(std::countr_zero(bits)));
        }
        // The same ID twice (no table of ours gives that): what was marked, no more.
        ids.resize(next);
        return ids;
    }

private:
    // False when the bitmap would grow past what the IDs so far are worth.
    bool Mark(qint64 id)
    {
        if (id < 0)
            return false;
        const quint64 word = quint64(id) / 64;
        if (m_words.empty()) {
            m_firstWord = m_lowest = m_highest = word;
            m_words.assign(1, 0);
        }
        // Judged by the IDs met, not by the room made ahead for them.
        const quint64 low = std::min(word, m_lowest);
        const quint64 high = std::max(word, m_highest);
        if ((high - low + 1) * 64 > quint64(m_count) * 32 + (1u << 20))
            return false;
        m_lowest = low;
        m_highest = high;
        if (word < m_firstWord) {
            // Grown downwards by at least its size, so that IDs coming in descending order cost
            // no more than ascending ones.
            const quint64 grown = std::max<quint64>(m_words.size(), m_firstWord - word);
            const quint64 first = m_firstWord > grown ? m_firstWord - grown : 0;
            std::vector<quint64> words(size_t(m_firstWord - first) + m_words.size(), 0);
            std::copy(m_words.begin(), m_words.end(), words.begin() + std::ptrdiff_t(m_firstWord - first));
            m_words = std::move(words);
            m_firstWord = first;
        } else if (word - m_firstWord >= m_words.size()) {
            m_words.resize(std::max<size_t>(size_t(word - m_firstWord) + 1, m_words.size() * 2), 0);
        }
        m_words[size_t(word - m_firstWord)] |= quint64(1) << (quint64(id) % 64);
        return true;
    }

    std::vector<quint64> m_words;
    quint64 m_firstWord = 0;
    // The words of the lowest and the highest ID marked.
    quint64 m_lowest = 0;
    quint64 m_highest = 0;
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
