#pragma once

#include <QStringView>

#include <memory>
#include <vector>

struct bloom;

// The addresses an import has met, as Bloom filters (libbloom): "never met" is certain, "met" only
// likely, and then the database is asked. About a byte an address, where a set of their hashes took
// twelve and more while it grew. When more come than it was made for, a filter twice as large is
// added, so that a wrong guess costs look-ups, never a repeat let through.
class SeenAddresses {
public:
    explicit SeenAddresses(qint64 expected);
    ~SeenAddresses();
    SeenAddresses(const SeenAddresses&) = delete;
    SeenAddresses& operator=(const SeenAddresses&) = delete;

    bool SurelyNew(QStringView address) const;
    void Add(QStringView address);

private:
    struct Filter;
    void AddFilter(qint64 entries);

    std::vector<std::unique_ptr<Filter>> m_filters;
    qint64 m_roomLeft = 0; // in the newest filter
};
