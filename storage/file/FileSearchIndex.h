#pragma once

#include <QStringList>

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

} // namespace FileSearchIndex
