#pragma once

#include "AddedIds.h"
#include "BookmarkHtmlFile.h"
#include "BookmarkLineSource.h"
#include "BookmarkTextFile.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QIODevice;
class RecordTable;

// Bookmarks out of the collection into a file and back in: the window and the command line both
// go through here.
namespace BookmarkTransfer {

// A line as stored, with the ID the database gave it.
struct StoredLine {
    BookmarkTextFile::Line line;
    qint64 id = 0;
};

struct Result {
    bool stored = false;     // false: nothing was kept
    bool cancelled = false;  // the user stopped it; nothing was kept
    bool unreadable = false; // the file could not be read to its end; nothing was kept
    int added = 0;
    int repeated = 0;          // addresses stored already, or earlier in the file
    int refused = 0;           // lines the database would not take
    int categoriesRefused = 0; // new categories it would not register
    int tooLong = 0;           // addresses too long to be a page's, left out before

    // The IDs of the rows added, in the order they were stored; the first of them with their texts
    // too (as many as a list shows on its first screens: a million lines are not kept).
    AddedIds addedIds;
    QList<StoredLine> firstAdded;
    QStringList newCategories;
};

// Stores the lines whose address is not stored yet, in one transaction, with the categories they bring.
// `progress` (done, in all: the source's units) returning false stops it and nothing is kept.
using Progress = std::function<bool(qint64, qint64)>;
// `windowWaits`: the rows are written out as they go, so that the commit holds no window long.
Result Store(RecordTable& database, BookmarkLineSource& source, const Progress& progress = {},
             bool windowWaits = true);
Result Store(RecordTable& database, const QList<BookmarkTextFile::Line>& lines,
             const Progress& progress = {});
// The bookmarks of a file as they are read (on a thread of its own, a little ahead), in the format
// its name asks for. The device stays the caller's. `whileWaiting`: see ReadAheadSource.
std::unique_ptr<BookmarkLineSource> Reader(QIODevice& device, const QString& path,
                                           const Progress& whileWaiting = {});
// "已导入 N 个网址", with what was left out and why.
QString Report(const Result& result, int notPages, const QList<BookmarkTextFile::Skipped>& skipped = {});

struct Exported {
    qsizetype count = 0;     // rows written
    bool cancelled = false;  // `progress` stopped it
    bool failed = false;     // the database could not be read to the end
    bool notWritten = false; // the file could not be made or written
    int mended = 0;          // "|" text: fields whose "|" or line break was written otherwise
    int flattened = 0;       // bookmark HTML: categories nested deeper than folders go
    qsizetype missed = 0;    // bookmark HTML: rows of a category added during the export
};
// Writes every bookmark to `path` as the rows are read, in the format its name asks for; the file
// takes the place of one there only when all was written, and not at all when there was nothing to
// write (unless `evenEmpty`) or any flag is set. `progress` is told the rows written.
Exported Export(RecordTable& database, const QString& path, const Progress& progress = {},
                bool evenEmpty = false);
// "已导出 N 个网址", with what was written otherwise than stored.
QString Report(const Exported& exported);
// By the file's name: .htm and .html are bookmark HTML, anything else the "|" text.
bool IsBookmarkHtmlFile(const QString& path);
QByteArray Format(const QString& path, const QList<BookmarkTextFile::Line>& lines);
BookmarkHtmlFile::Contents Parse(const QString& path, const QByteArray& bytes);

} // namespace BookmarkTransfer
