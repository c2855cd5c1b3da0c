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
// An ID the bitmap cannot take yet (far from the others met so far, as the first IDs an index
// gives may be) is kept aside; at the end the IDs aside are marked too when the whole is dense,
// else sorted and merged with the marked ones.
class IdGatherer {
public:
    void Add(qint64 id)
    {
        ++m_count;
        if (!Mark(id, true))
            m_aside.push_back(id);
    }
    // In ascending order.
    std::vector<qint64> Ids()
    {
        if (!m_aside.empty()) {
            const auto [least, most] = std::minmax_element(m_aside.begin(), m_aside.end());
            const bool dense = *least >= 0 && Fits(quint64(*least) / 64, quint64(*most) / 64);
            if (!dense) {
                std::vector<qint64> marked = Marked();
                std::sort(m_aside.begin(), m_aside.end());
                std::vector<qint64> ids(marked.size() + m_aside.size());
                std::merge(marked.begin(), marked.end(), m_aside.begin(), m_aside.end(), ids.begin());
                // The same ID twice (no table of ours gives that): once.
                ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
                return ids;
            }
            for (const qint64 id : m_aside)
                Mark(id, false);
            m_aside = {};
        }
        return Marked();
    }

private:
    // Whether a bitmap from word `low` to word `high` (and the words marked) is worth the IDs met.
    bool Fits(quint64 low, quint64 high) const
    {
        if (!m_words.empty()) {
            low = std::min(low, m_lowest);
            high = std::max(high, m_highest);
        }
        return (high - low + 1) * 64 <= quint64(m_count) * 32 + (1u << 20);
    }

    std::vector<qint64> Marked() const
    {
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

    // False, when `bounded`, where the bitmap would grow past what the IDs so far are worth.
    bool Mark(qint64 id, bool bounded)
    {
        if (id < 0)
            return false;
        const quint64 word = quint64(id) / 64;
        if (bounded && !Fits(word, word))
            return false;
        if (m_words.empty()) {
            m_firstWord = m_lowest = m_highest = word;
            m_words.assign(1, 0);
        }
        m_lowest = std::min(word, m_lowest);
        m_highest = std::max(word, m_highest);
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
    std::vector<qint64> m_aside;
    size_t m_count = 0;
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
