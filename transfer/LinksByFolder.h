#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <vector>

// The links of each folder of a bookmark HTML file, held until the folder's place in the file
// comes: rows are read in the order they were stored, the file wants them folder by folder. Past
// a memory budget the held links wait in an unnamed temporary file (gone with the process, even a
// killed one), so an export of any size takes bounded memory and reads the collection once.
class LinksByFolder {
public:
    using Output = std::function<bool(const QByteArray& part)>;
    static constexpr qsizetype DefaultBudget = 32 * 1024 * 1024;

    // `spillDirectory`: where the temporary file goes (the output's own directory, so as not to
    // fill a /tmp that lives in memory).
    LinksByFolder(qsizetype folders, QString spillDirectory, qsizetype budget = DefaultBudget);
    ~LinksByFolder();
    LinksByFolder(const LinksByFolder&) = delete;
    LinksByFolder& operator=(const LinksByFolder&) = delete;

    // False when the temporary file could not be made or written.
    bool Add(qsizetype folder, QByteArrayView bytes);
    // Everything added to `folder`, in the order added, in parts of at most a mebibyte; then it is
    // forgotten. False when the temporary file could not be read or the output failed.
    bool WriteOut(qsizetype folder, const Output& output);

private:
    struct Chunk {
        qint64 at;
        qint64 size;
    };
    // A link held in the arena; the links of a folder are chained in the order added.
    struct Held {
        qsizetype at;
        qsizetype size;
        qsizetype next;
    };
    bool Spill();
    bool OpenSpill();
    // The held links of `folder` in parts of about a mebibyte, in order.
    bool GatherHeld(qsizetype folder, const Output& output);

    QString m_spillDirectory;
    qsizetype m_budget;
    // One buffer for every held link, allocated once: folders filled in turn would otherwise
    // each keep or reallocate buffers of their own.
    QByteArray m_arena;
    std::vector<Held> m_held;
    std::vector<qsizetype> m_first;
    std::vector<qsizetype> m_last;
    std::vector<std::vector<Chunk>> m_spilled;
    int m_spill = -1;
    qint64 m_spillEnd = 0;
};
