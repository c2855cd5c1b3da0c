#pragma once

class FileStore;

// The search index of a collection file: an FTS5 table of names and addresses (trigram), kept by
// triggers on every insert, delete and change of a bookmark.
namespace FileSearchIndex {

bool Exists(FileStore& store);
// Made and filled from the bookmarks the file holds.
bool Create(FileStore& store);
bool Drop(FileStore& store);

} // namespace FileSearchIndex
