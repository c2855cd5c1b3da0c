#include "BookmarkTransfer.h"

#include "BookmarkHtmlReader.h"
#include "BookmarkTextReader.h"
#include "ReadAheadSource.h"
#include "RecordTable.h"
#include "RegistrableDomain.h"
#include "SearchIndex.h"
#include "StorageNames.h"
#include "TransferTexts.h"

#include <QFileInfo>
#include <QIODevice>
#include <QSet>

namespace BookmarkTransfer {

namespace {

// As many as the list shows on its first screens.
constexpr qsizetype FirstAddedKept = 1000;

qint64 CountOf(RecordTable& database)
{
    const QList<QStringList> count = database.ReadRows(Tables::Bookmarks, {QStringLiteral("count(*)")}, {});
    return count.isEmpty() ? 0 : count[0][0].toLongLong();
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
    // The hashes of the addresses stored: a line whose address hash is not among them is surely new,
    // and the database need not look (a search of the index for every line slows a large import
    // by a quarter). Addresses as texts would cost more memory than the rest of the import.
    QSet<size_t> addresses;
    const bool read =
        database.ForEachRow(Tables::Bookmarks, {Columns::Address}, {}, {}, [&](const QStringList& row) {
            addresses.insert(qHash(row[0]));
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
    const std::unique_ptr<RowWriter> writer = database.Writer(Tables::Bookmarks, columns, 1);
    if (!writer)
        return stop(Result{});
    // Many lines into a collection not much larger: the search index is made again whole after,
    // rather than kept row by row.
    const bool indexed = SearchIndex::Exists(database);
    const size_t indexDropAt = std::max<qsizetype>(1000, addresses.size() / 10);
    bool rebuildIndex = false;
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
        const size_t hash = qHash(line.address);
        const bool surelyNew = !addresses.contains(hash);
        const RowWriter::Outcome outcome = writer->Add(values, surelyNew);
        if (outcome != RowWriter::Added) {
            ++(outcome == RowWriter::Repeated ? result.repeated : result.refused);
            continue;
        }
        if (surelyNew)
            addresses.insert(hash);
        result.addedIds.push_back(writer->LastId());
        if (result.firstAdded.size() < FirstAddedKept)
            result.firstAdded.append({line, writer->LastId()});
        // Written out as it goes while a window waits: a commit that writes a million rows at once
        // would hold it.
        if (progress && windowWaits && result.addedIds.size() % 5000 == 0)
            database.WriteOutChanges();
        if (indexed && result.addedIds.size() == indexDropAt)
            rebuildIndex = SearchIndex::Drop(database);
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
    if (!writer->Finish() || (rebuildIndex && !SearchIndex::Create(database)) || !database.Commit())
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

} // namespace

Exported Export(RecordTable& database, const QString& path, const Progress& progress)
{
    Exported exported;
    const auto stopped = [&] {
        // Asked once more: a progress that stopped says so again; otherwise the database failed.
        exported.cancelled = progress && !progress(exported.count, 0);
        exported.failed = !exported.cancelled;
        exported.bytes.clear();
        return exported;
    };
    if (IsBookmarkHtmlFile(path)) {
        const std::optional<QList<BookmarkTextFile::Line>> lines = ReadAll(database, progress);
        if (!lines)
            return stopped();
        exported.count = lines->size();
        exported.bytes = BookmarkHtmlFile::Format(*lines, &exported.flattened);
        return exported;
    }
    const qint64 total = progress ? CountOf(database) : 0;
    const bool read =
        database.ForEachRow(Tables::Bookmarks, ExportedFields, {}, {}, [&](const QStringList& row) {
            if (progress && !progress(exported.count, total))
                return false;
            exported.bytes += BookmarkTextFile::Format({row[0], row[1], row[2], row[3]}, &exported.mended);
            ++exported.count;
            return true;
        });
    return read ? exported : stopped();
}

QString Report(const Exported& exported)
{
    QString report = TransferTexts::Exported.arg(exported.count);
    if (exported.mended > 0)
        report += TransferTexts::ExportMended.arg(exported.mended);
    if (exported.flattened > 0)
        report += TransferTexts::ExportFlattened.arg(exported.flattened).arg(BookmarkHtmlFile::DeepestFolder);
    return report;
}

std::optional<QList<BookmarkTextFile::Line>> ReadAll(RecordTable& database, const Progress& progress)
{
    const qint64 total = progress ? CountOf(database) : 0;
    QList<BookmarkTextFile::Line> lines;
    lines.reserve(total);
    const bool read =
        database.ForEachRow(Tables::Bookmarks, ExportedFields, {}, {}, [&](const QStringList& row) {
            if (progress && !progress(lines.size(), total))
                return false;
            lines.append({row[0], row[1], row[2], row[3]});
            return true;
        });
    if (!read)
        return std::nullopt;
    return lines;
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
