#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The links of each folder of a bookmark HTML file, held until the folder's place in the file
// comes: rows are read in the order they were stored, the file wants them folder by folder. Past
// a memory budget the held links wait in an unnamed temporary file (gone with the process, even a
// killed one), so an export of any size takes bounded memory and reads the collection once. The
// file is written on a thread of its own while the next links are held: writing a gigabyte into
// the system's cache costs as much as making the links.
class LinksByFolder {
public:
    using Output = std::function<bool(const QByteArray& part)>;
    static constexpr qsizetype DefaultBudget = 32 * 1024 * 1024;

    // `spillDirectory`: where the temporary file goes (the output's own directory, so as not to
    // fill a /tmp that lives in memory).
    LinksByFolder(qsizetype folders, QString spillDirectory, qsizetype budget = DefaultBudget);
    // Waits for the file's writing, then closes it.
    ~LinksByFolder();
    LinksByFolder(const LinksByFolder&) = delete;
    LinksByFolder& operator=(const LinksByFolder&) = delete;

    // False when the temporary file could not be made or written.
    bool Add(qsizetype folder, QByteArrayView bytes);
    // Everything added to `folder`, in the order added, in parts of at most a mebibyte; then it is
    // forgotten. False when the temporary file could not be written or read, or the output failed.
    bool WriteOut(qsizetype folder, const Output& output);

private:
    struct Chunk {
        qint64 at;
        qint64 size;
    };
    // A link held in its arena; the links of a folder are chained in the order added.
    struct Held {
        qsizetype at;
        qsizetype size;
        qsizetype next;
    };
    // Links held in memory: one buffer for every folder's, allocated once, as folders filled in
    // turn would otherwise each keep or reallocate buffers of their own.
    struct Arena {
        QByteArray bytes;
        std::vector<Held> held;
        std::vector<qsizetype> first;
        std::vector<qsizetype> last;
        void Clear();
    };
    // Hands the full arena to the writing thread, once it is done with the one before.
    bool Spill();
    bool OpenSpill();
    // Until the writing thread has written what it was given; false when it could not.
    bool SpillWritten();
    // On the writing thread: each folder's links of `m_spilling` after those written before.
    void WriteSpills();
    // The held links of `folder` in parts of about a mebibyte, in order.
    static bool GatherHeld(const Arena& arena, qsizetype folder, const Output& output);

    QString m_spillDirectory;
    qsizetype m_budget;
    Arena m_filling;
    int m_spill = -1;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_spillGiven = false;  // under m_mutex
    bool m_spillFailed = false; // under m_mutex
    bool m_stop = false;        // under m_mutex
    // The writing thread's while m_spillGiven, the filler's otherwise (handed over under m_mutex).
    Arena m_spilling;
    std::vector<std::vector<Chunk>> m_spilled;
    qint64 m_spillEnd = 0;
    std::thread m_writer;
};
