#pragma once

#include "BookmarkTextFile.h"
#include "LinksByFolder.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// Bookmark HTML written as it goes: the folders are laid out from the categories alone (each in
// the order it first appears, nested at "/", a folder's own links before its folders); the links
// then come in any order (the order they were stored in, as they are read) and each folder's wait
// for its place in the file (LinksByFolder: past a budget in a temporary file), so a collection of
// any size is read once and never held whole.
class BookmarkHtmlWriter {
public:
    // Takes the next part of the file; false when it could not be written.
    using Output = std::function<bool(const QByteArray& part)>;

    // `categories` in the order each first appears, each once; `spillDirectory` where links that
    // wait for their folder go past the memory budget.
    BookmarkHtmlWriter(const QStringList& categories, Output output, const QString& spillDirectory,
                       qsizetype budget = LinksByFolder::DefaultBudget);

    // The next link; false when it could not be kept. A link of a category not laid out is left
    // out (the count of such is Misplaced()).
    bool Add(const BookmarkTextFile::Line& line);
    // The same, its four fields given as views (name, address, category, remark).
    bool Add(const QStringView* fields);
    // The whole file, the links in their folders; false when the output failed.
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
    bool Flush(bool always);

    std::vector<Step> m_steps;
    QHash<QString, qsizetype> m_linksAt;
    int m_flattened = 0;
    qsizetype m_misplaced = 0;
    Output m_output;
    std::optional<LinksByFolder> m_links;
    QByteArray m_pending;
    QByteArray m_link;
};
