#pragma once

#include <QStringList>

#include <optional>

class FileStore;

// The search index of a collection file: an FTS5 table of names and addresses (trigram), kept by
// triggers on every insert, delete and change of a bookmark.
namespace FileSearchIndex {

// The index and its triggers, for a file made new: kept from its first row on.
QStringList Statements();
bool Exists(FileStore& store);
// Made and filled from the bookmarks the file holds.
bool Create(FileStore& store);
bool Drop(FileStore& store);
// Within a transaction: the triggers go and the last row the index holds is said (nothing when
// there is no index or it could not be done); Take puts the rows in a range of IDs in with one
// statement, which FTS5 writes out as one segment; Follow brings the triggers back.
std::optional<qint64> SetAside(FileStore& store);
bool Take(FileStore& store, qint64 after, qint64 upTo);
bool Follow(FileStore& store);

} // namespace FileSearchIndex
