#include "SeenAddresses.h"

#include <bloom.h>

#include <algorithm>

namespace {

// One address in 50 met by chance: a look-up the index answers at once.
constexpr double WrongGuesses = 0.02;
constexpr qint64 FewestEntries = 1 << 16;
// libbloom counts its bits in an int.
constexpr qint64 MostEntries = 1 << 27;

} // namespace

struct SeenAddresses::Filter {
    bloom filter{};
    ~Filter() { bloom_free(&filter); }
};

SeenAddresses::SeenAddresses(qint64 expected)
{
    AddFilter(expected);
}

SeenAddresses::~SeenAddresses() = default;

void SeenAddresses::AddFilter(qint64 entries)
{
    auto added = std::make_unique<Filter>();
    entries = std::clamp(entries, FewestEntries, MostEntries);
    // Without room for a filter, every address is asked of the database.
    if (bloom_init(&added->filter, int(entries), WrongGuesses) != 0) {
        m_filters.clear();
        return;
    }
    m_filters.push_back(std::move(added));
    m_roomLeft = entries;
}

bool SeenAddresses::SurelyNew(QStringView address) const
{
    if (m_filters.empty())
        return false;
    const auto bytes = reinterpret_cast<const char*>(address.utf16());
    const int size = int(address.size() * sizeof(char16_t));
    return std::none_of(m_filters.begin(), m_filters.end(), [&](const std::unique_ptr<Filter>& one) {
        return bloom_check(&one->filter, bytes, size) == 1;
    });
}

void SeenAddresses::Add(QStringView address)
{
    if (m_filters.empty())
        return;
    if (m_roomLeft == 0)
        AddFilter(m_filters.back()->filter.entries * 2LL);
    if (m_filters.empty())
        return;
    --m_roomLeft;
    bloom_add(&m_filters.back()->filter, reinterpret_cast<const char*>(address.utf16()),
              int(address.size() * sizeof(char16_t)));
}
