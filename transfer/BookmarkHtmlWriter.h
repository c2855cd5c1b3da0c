#pragma once

#include "BookmarkTextFile.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// Bookmark HTML written as it goes: the folders are laid out from the categories alone (each in
// the order it first appears, nested at "/", a folder's own links before its folders); the links
// then come one at a time in the order of their folders (FolderOrderOf), so a collection of any
// size is never held whole.
class BookmarkHtmlWriter {
public:
    // Takes the next part of the file; false when it could not be written.
    using Output = std::function<bool(const QByteArray& part)>;

    // `categories` in the order each first appears, each once.
    BookmarkHtmlWriter(const QStringList& categories, Output output);

    // Where a category's links stand in the file: links are given in this order (then their own);
    // -1 for a category not laid out.
    qsizetype FolderOrderOf(const QString& category) const { return m_linksAt.value(category, -1); }
    // The next link; false when the output failed. A link of a category not laid out, or given
    // after a later folder's, is left out (the count of such is Misplaced()).
    bool Add(const BookmarkTextFile::Line& line);
    // The folders after the last link, and the end; false when the output failed.
    bool Finish();

    // Categories nested deeper than the deepest folder, written flat below it.
    int Flattened() const { return m_flattened; }
    qsizetype Misplaced() const { return m_misplaced; }

private:
    // The file laid out ahead: a folder's start, the place of its links, its end.
    struct Step {
        enum Kind { Open, Links, Close } kind;
        QString name; // Open: the folder's name
        int depth;
    };
    bool WriteStepsUpTo(qsizetype end);
    bool Flush(bool always);

    std::vector<Step> m_steps;
    QHash<QString, qsizetype> m_linksAt;
    qsizetype m_next = 0;
    int m_flattened = 0;
    qsizetype m_misplaced = 0;
    Output m_output;
    QString m_pending;
};
