#include "BookmarkTransfer.h"

#include "BookmarkHtmlReader.h"
#include "BookmarkHtmlWriter.h"
#include "BookmarkTextReader.h"
#include "ReadAheadSource.h"
#include "RecordTable.h"
#include "RegistrableDomain.h"
#include "SearchIndex.h"
#include "SeenAddresses.h"
#include "StorageNames.h"
#include "TransferTexts.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <limits>
#include <unordered_set>
#include <vector>

namespace BookmarkTransfer {

namespace {

// As many as the list shows on its first screens.
constexpr qsizetype FirstAddedKept = 1000;
// A bookmark's line is rarely shorter, so a file's bytes over this are more than its lines.
constexpr qint64 BytesPerLineAtLeast = 48;
constexpr qint64 LinesForeseenAtMost = 1 << 22;
// Fewer rows are kept in their indexes at once.
constexpr qint64 IndexesLookedAtEvery = 10000;
// While a window waits, new rows go into the search index a range at a time, each range sized
// from the one before to take about this long whatever the machine (20,000 rows held the window
// 130 ms here).
constexpr double IndexRangeMs = 25;
constexpr qint64 FirstRangeIndexed = 2000;

qint64 CountOf(RecordTable& database)
{
    const QList<QStringList> count = database.ReadRows(Tables::Bookmarks, {QStringLiteral("count(*)")}, {});
    return count.isEmpty() ? 0 : count[0][0].toLongLong();
}

// Rows the writer found repeating an earlier one after the last line are repeats too; a category
// only they brought is not kept.
void LeaveOutRemoved(Result& result, const std::vector<qint64>& removed, RecordTable& database)
{
    if (removed.empty())
        return;
    result.repeated += int(removed.size());
    result.addedIds.Remove(removed);
    const std::unordered_set<qint64> gone(removed.begin(), removed.end());
    result.firstAdded.removeIf([&](const StoredLine& line) { return gone.count(line.id) > 0; });
    result.newCategories.removeIf([&](const QString& category) {
        const bool empty = database
                               .ReadRows(Tables::Bookmarks, {Columns::Id},
                                         Columns::Category + QStringLiteral("=? limit 1"), {category})
                               .isEmpty();
        return empty &&
               database.Delete(Tables::Categories, Columns::CategoryName + QStringLiteral("=?"), {category});
    });
}

} // namespace

std::unique_ptr<BookmarkLineSource> Reader(QIODevice& device, const QString& path,
                                           const Progress& whileWaiting)
{
    std::unique_ptr<BookmarkLineSource> reader;
    if (IsBookmarkHtmlFile(path))
        reader = std::make_unique<BookmarkHtmlReader>(device);
    else
        reader = std::make_unique<BookmarkTextReader>(device);
    return std::make_unique<ReadAheadSource>(std::move(reader), whileWaiting);
}

Result Store(RecordTable& database, const QList<BookmarkTextFile::Line>& lines, const Progress& progress)
{
    BookmarkListSource source(lines);
    return Store(database, source, progress);
}

Result Store(RecordTable& database, BookmarkLineSource& source, const Progress& progress, bool windowWaits)
{
    // A line whose address was surely never met is new, and the database need not look (a search
    // of the index for every line slows a large import by a quarter).
    const qint64 stored = CountOf(database);
    // Sized for the file up to a few million lines, then grown as lines come: a file of gigabytes that
    // holds few does not take the memory of its size.
    SeenAddresses addresses(stored +
                            std::clamp<qint64>(source.Total() / BytesPerLineAtLeast, 0, LinesForeseenAtMost));
    const bool read =
        database.ForEachRowText(Tables::Bookmarks, {Columns::Address}, {}, {}, [&](const QStringView* row) {
            addresses.Add(row[0]);
            return true;
        });
    QStringList known;
    database.ReadColumn(known, Tables::Categories, Columns::CategoryName);
    QSet<QString> categories(known.begin(), known.end());

    Result result;
    if (!read || !database.BeginTransaction())
        return result;
    const auto stop = [&](Result stopped) {
        database.Rollback();
        return stopped;
    };
    // A line with the address of a stored bookmark, or of an earlier line, is a repeat: the
    // database looks, through the index the insert updates anyway.
    // The site of each row comes with it when the reader worked it out beside the window.
    const bool sites = database.KeepsSites(Tables::Bookmarks);
    QStringList columns{Columns::Name, Columns::Address, Columns::Category, Columns::Remark};
    if (sites)
        columns.append(Columns::Site);
    // The search index takes the new rows in one statement after the last line: kept row by row,
    // each row would be written out on its own, and merged again with the stored ones.
    const std::optional<qint64> indexedUpTo = SearchIndex::SetAside(database);
    const std::unique_ptr<RowWriter> writer = database.Writer(Tables::Bookmarks, columns, 1);
    if (!writer)
        return stop(Result{});
    // With no window to hold, the table's indexes are made again after the last line, sorted, when
    // the file looks to bring at least as many rows as are stored: a file's order rewrites their pages
    // again and again (its folders' order most: twice the time of the same lines in address order),
    // while making them again costs every stored row.
    const auto worthSettingAside = [&](qint64 added) {
        const qint64 done = source.Given();
        const qint64 expected = done > 0 && source.Total() > done
                                    ? qint64(double(added) * double(source.Total()) / double(done))
                                    : added;
        return added % IndexesLookedAtEvery == 0 && expected >= stored;
    };
    bool indexesAside = false;
    BookmarkTextFile::Line line;
    for (qint64 seen = 0; source.Next(line); ++seen) {
        if (progress && seen % 64 == 0 && !progress(source.Done(), source.Total())) {
            Result cancelled;
            cancelled.cancelled = true;
            return stop(cancelled);
        }
        // A line the database refuses is left out; the others are kept.
        QString site = sites ? source.SiteOfLast() : QString();
        if (sites && site.isEmpty())
            site = SiteOfAddress(line.address);
        const QString values[] = {line.name, line.address, line.category, line.remark, site};
        const bool surelyNew = addresses.SurelyNew(line.address);
        const RowWriter::Outcome outcome = writer->Add(values, surelyNew);
        if (outcome != RowWriter::Added) {
            ++(outcome == RowWriter::Repeated ? result.repeated : result.refused);
            continue;
        }
        if (surelyNew)
            addresses.Add(line.address);
        result.addedIds.Append(writer->LastId());
        if (result.firstAdded.size() < FirstAddedKept)
            result.firstAdded.append({line, writer->LastId()});
        // Written out as it goes while a window waits: a commit that writes a million rows at once
        // would hold it.
        if (progress && windowWaits && result.addedIds.size() % 5000 == 0)
            database.WriteOutChanges();
        if (!windowWaits && !indexesAside && worthSettingAside(result.addedIds.size()))
            indexesAside = writer->SetIndexesAside();
        if (!categories.contains(line.category)) {
            categories.insert(line.category);
            if (database.Insert(Tables::Categories, Columns::CategoryName, {line.category}))
                result.newCategories.append(line.category);
            else
                ++result.categoriesRefused;
        }
    }
    if (source.Stopped()) {
        Result cancelled;
        cancelled.cancelled = true;
        return stop(cancelled);
    }
    if (source.Failed()) {
        Result unreadable;
        unreadable.unreadable = true;
        return stop(unreadable);
    }
    if (!writer->Finish())
        return stop(Result{});
    LeaveOutRemoved(result, writer->Removed(), database);
    if (indexedUpTo) {
        // A window waiting turns between ranges; without one, one segment is written.
        const qint64 last = writer->LastId();
        qint64 step = windowWaits ? FirstRangeIndexed : std::numeric_limits<qint64>::max();
        for (qint64 after = *indexedUpTo; after < last;) {
            const qint64 until = last - after > step ? after + step : last;
            QElapsedTimer took;
            took.start();
            if (!SearchIndex::Take(database, after, until))
                return stop(Result{});
            if (windowWaits)
                step = std::clamp<qint64>(qint64(double(until - after) * IndexRangeMs /
                                                 std::max<double>(1, double(took.nsecsElapsed()) / 1e6)),
                                          500, 200000);
            after = until;
            if (progress && !progress(source.Done(), source.Total())) {
                Result cancelled;
                cancelled.cancelled = true;
                return stop(cancelled);
            }
        }
        if (!SearchIndex::Follow(database))
            return stop(Result{});
    }
    // Making the indexes again takes seconds: a stop asked for meanwhile is honoured, not committed over.
    if (progress && !progress(source.Done(), source.Total())) {
        Result cancelled;
        cancelled.cancelled = true;
        return stop(cancelled);
    }
    if (!database.Commit())
        return stop(Result{});
    result.stored = true;
    result.added = int(result.addedIds.size());
    return result;
}

QString Report(const Result& result, int notPages, const QList<BookmarkTextFile::Skipped>& skipped)
{
    QString report = TransferTexts::Imported.arg(result.added);
    if (!skipped.isEmpty()) {
        // The first few, each with its line number: enough to find and mend them.
        QStringList first;
        for (qsizetype i = 0; i < std::min<qsizetype>(skipped.size(), 3); ++i)
            first.append(TransferTexts::SkippedLine.arg(skipped[i].number).arg(skipped[i].why));
        if (skipped.size() > 3)
            first.append(QStringLiteral("…"));
        report +=
            TransferTexts::ImportSkipped.arg(skipped.size()).arg(first.join(TransferTexts::ListSeparator));
    }
    if (result.repeated > 0)
        report += TransferTexts::ImportRepeats.arg(result.repeated);
    if (notPages > 0)
        report += TransferTexts::ImportNotPages.arg(notPages);
    if (result.tooLong > 0)
        report += TransferTexts::ImportTooLong.arg(result.tooLong);
    if (result.refused > 0)
        report += TransferTexts::ImportRefused.arg(result.refused);
    if (result.categoriesRefused > 0)
        report += TransferTexts::ImportCategoriesRefused.arg(result.categoriesRefused);
    return report;
}

namespace {

const QStringList ExportedFields{Columns::Name, Columns::Address, Columns::Category, Columns::Remark};
// What is gathered before it goes to the file.
constexpr qsizetype PartBytes = 1 << 20;

// Whether `text` comes after `before` in a file's index: texts are compared there as the bytes
// of their UTF-16, little end first.
bool AfterInIndex(QStringView text, QStringView before)
{
    const auto bytes = [](QStringView t) {
        return QByteArrayView(reinterpret_cast<const char*>(t.utf16()), t.size() * 2);
    };
    return bytes(before).compare(bytes(text)) < 0;
}

// On a file, the categories and the first ID of each, one seek of the category index a category
// while they are few. False (nothing kept) past `most`, when the file failed, or on a text that
// would not be sought again exactly as stored (not whole UTF-16, not a text at all).
bool SeekCategories(RecordTable& database, QHash<QString, qint64>& firstOf, qsizetype most)
{
    const QString order = QStringLiteral(" order by %1, %2 limit 1").arg(Columns::Category, Columns::Id);
    // No category first, then the texts from the smallest up.
    QString where = Columns::Category + QStringLiteral(" is null") + order;
    QVariantList args;
    std::optional<QString> last;
    for (;;) {
        bool found = false;
        bool exact = true;
        const bool read = database.ForEachRowText(
            Tables::Bookmarks, {Columns::Category, Columns::Id}, where, args, [&](const QStringView* row) {
                found = true;
                exact = row[0].isValidUtf16() && (!last || AfterInIndex(row[0], *last));
                const qint64 first = row[1].toLongLong();
                auto known = firstOf.find(row[0].toString());
                if (known == firstOf.end())
                    firstOf.insert(row[0].toString(), first);
                else
                    *known = std::min(*known, first);
                if (!args.isEmpty())
                    last = row[0].toString();
                return true;
            });
        if (!read || !exact || firstOf.size() > most) {
            firstOf.clear();
            return false;
        }
        if (!found && !args.isEmpty())
            return true;
        if (args.isEmpty()) {
            where = Columns::Category + QStringLiteral(" >= ?") + order;
            args = {QString()};
        } else {
            where = Columns::Category + QStringLiteral(" > ?") + order;
            args = {*last};
        }
    }
}

// Every category once, in the order its first bookmark was stored: the folders of bookmark HTML.
// From the category index, so that no row is read or sorted: on a file by seeking it while the
// categories are few (a scan of ten million entries takes half a second), else grouped as it holds
// them. No category and an empty one are the same folder.
std::optional<QStringList> CategoriesInOrder(RecordTable& database)
{
    constexpr qsizetype SoughtCategories = 10000;
    QHash<QString, qint64> firstOf;
    // The texts as the links will be read, so that each finds its folder whatever they hold.
    if (database.IsServer() || !SeekCategories(database, firstOf, SoughtCategories)) {
        const bool read = database.ForEachRowText(
            Tables::Bookmarks, {Columns::Category, QStringLiteral("min(ID)")},
            QStringLiteral("1=1 group by %1").arg(Columns::Category), {}, [&](const QStringView* row) {
                const qint64 first = row[1].toLongLong();
                auto known = firstOf.find(row[0].toString());
                if (known == firstOf.end())
                    firstOf.insert(row[0].toString(), first);
                else
                    *known = std::min(*known, first);
                return true;
            });
        if (!read)
            return std::nullopt;
    }
    std::vector<std::pair<qint64, QString>> ordered;
    ordered.reserve(size_t(firstOf.size()));
    for (auto it = firstOf.cbegin(); it != firstOf.cend(); ++it)
        ordered.emplace_back(it.value(), it.key());
    std::sort(ordered.begin(), ordered.end());
    QStringList categories;
    categories.reserve(qsizetype(ordered.size()));
    for (auto& [first, category] : ordered)
        categories.append(std::move(category));
    return categories;
}

} // namespace

Exported Export(RecordTable& database, const QString& path, const Progress& progress, bool evenEmpty)
{
    Exported exported;
    QSaveFile file(path);
    // Writing straight into the old file when no temporary can be made would lose it on failure.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        exported.notWritten = true;
        return exported;
    }
    const qint64 total = progress ? CountOf(database) : 0;
    if (progress && !progress(0, total)) {
        exported.cancelled = true;
        return exported;
    }
    const auto output = [&](const QByteArray& part) {
        exported.notWritten = file.write(part) != part.size();
        return !exported.notWritten;
    };
    const auto written = [&] {
        ++exported.count;
        exported.cancelled = progress && !progress(exported.count, total);
        return !exported.cancelled;
    };
    bool whole = false;
    if (IsBookmarkHtmlFile(path)) {
        const std::optional<QStringList> categories = CategoriesInOrder(database);
        // Read once in the order stored; each folder's links wait for their place in the file.
        BookmarkHtmlWriter writer(categories.value_or(QStringList()), output, QFileInfo(path).absolutePath());
        whole = categories &&
                database.ForEachRowText(Tables::Bookmarks, ExportedFields, {}, {},
                                        [&](const QStringView* row) {
                                            // Links that wait go beside the file: a disk that
                                            // takes no more is the file not written.
                                            if (!writer.Add(row)) {
                                                exported.notWritten = true;
                                                return false;
                                            }
                                            return written();
                                        }) &&
                writer.Finish();
        exported.flattened = writer.Flattened();
        // Rows of a category stored after the folders were laid out (by another machine).
        exported.missed = writer.Misplaced();
        exported.count -= exported.missed;
    } else {
        QByteArray part;
        whole = database.ForEachRowText(Tables::Bookmarks, ExportedFields, {}, {},
                                        [&](const QStringView* row) {
                                            BookmarkTextFile::AppendFormatted(part, row, &exported.mended);
                                            if (part.size() >= PartBytes) {
                                                if (!output(part))
                                                    return false;
                                                part.resize(0);
                                            }
                                            return written();
                                        }) &&
                output(part);
    }
    exported.failed = !whole && !exported.cancelled && !exported.notWritten;
    if (!whole || (exported.count == 0 && !evenEmpty)) {
        file.cancelWriting();
        return exported;
    }
    exported.notWritten = !file.flush() || file.error() != QFileDevice::NoError || !file.commit();
    return exported;
}

QString Report(const Exported& exported)
{
    QString report = TransferTexts::Exported.arg(exported.count);
    if (exported.mended > 0)
        report += TransferTexts::ExportMended.arg(exported.mended);
    if (exported.flattened > 0)
        report += TransferTexts::ExportFlattened.arg(exported.flattened).arg(BookmarkHtmlFile::DeepestFolder);
    if (exported.missed > 0)
        report += TransferTexts::ExportMissed.arg(exported.missed);
    return report;
}

bool IsBookmarkHtmlFile(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QStringLiteral("html") || suffix == QStringLiteral("htm");
}

QByteArray Format(const QString& path, const QList<BookmarkTextFile::Line>& lines)
{
    if (IsBookmarkHtmlFile(path))
        return BookmarkHtmlFile::Format(lines);
    QByteArray bytes;
    for (const BookmarkTextFile::Line& line : lines)
        bytes += BookmarkTextFile::Format(line);
    return bytes;
}

BookmarkHtmlFile::Contents Parse(const QString& path, const QByteArray& bytes)
{
    if (IsBookmarkHtmlFile(path))
        return BookmarkHtmlFile::Parse(bytes);
    BookmarkTextFile::Read read = BookmarkTextFile::Parse(bytes);
    return {std::move(read.lines), read.notPages, std::move(read.skipped)};
}

} // namespace BookmarkTransfer
