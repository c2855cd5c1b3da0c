/*
 * Reads bookmarks, categories and history into memory, then writes them to the target inside one
 * transaction. Protection goes first, then bookmarks through one RowWriter with the search index
 * set aside, then categories and history by single inserts. The flag ok carries a failure or a
 * cancel past the remaining steps to the rollback.
 */
#include "CollectionCopy.h"

#include "RecordTable.h"
#include "SearchIndex.h"
#include "StorageNames.h"

#include <QSet>

namespace {

// The rows keep their IDs: a sealed password is bound to its row, and a copy is the same collection.
const QStringList BookmarkColumns = {
    Columns::Id,       Columns::Name,         Columns::Address,     Columns::Category,   Columns::Remark,
    Columns::Account,  Columns::Password,     Columns::AccountId,   Columns::PasswordId, Columns::IdType,
    Columns::ButtonId, Columns::ButtonIdType, Columns::ControlType, Columns::OtpSecret,
};
// CopyProtection goes by position: entries 2 and 3 are bound as numbers and declared BIGINT, the
// others are texts, so a new order here needs changes there.
const QStringList ProtectionColumns = {
    Protection::Mode,       Protection::Salt,     Protection::Operations,  Protection::Memory,
    Protection::WrappedKey, Protection::KeyCheck, Protection::KeyringItem,
};

QVariantList Values(const QStringList& row)
{
    QVariantList values;
    for (const QString& text : row)
        values.append(text);
    return values;
}

bool CopyProtection(RecordTable& from, RecordTable& to)
{
    // A source without these columns is no failure; the target's protection is then left as it is.
    if (!from.HasColumns(Protection::Table, ProtectionColumns))
        return true;
    const QList<QStringList> rows = from.ReadRows(Protection::Table, ProtectionColumns, {});
    if (rows.size() != 1)
        return false;
    QVariantList values = Values(rows[0]);
    // The derivation's cost is a number on both sides.
    values[2] = rows[0][2].toLongLong();
    values[3] = rows[0][3].toLongLong();
    // Emptying the table before the insert leaves the target with this one row, whatever it held.
    return to.CreateTable(
               Protection::Table,
               to.IdColumnDefinition() +
                   QStringLiteral(", %1 TEXT, %2 TEXT, %3 BIGINT, %4 BIGINT, %5 TEXT, %6 TEXT, %7 TEXT")
                       .arg(ProtectionColumns[0], ProtectionColumns[1], ProtectionColumns[2],
                            ProtectionColumns[3], ProtectionColumns[4], ProtectionColumns[5],
                            ProtectionColumns[6])) &&
           to.DeleteAll(Protection::Table) &&
           to.Insert(Protection::Table, ProtectionColumns.join(u','), values);
}

} // namespace

CopiedCollection CopyCollection(RecordTable& from, RecordTable& to,
                                const std::function<bool(qint64, qint64)>& progress,
                                const std::function<bool(RecordTable&)>& makeTables)
{
    CopiedCollection copied;
    const QList<QStringList> bookmarks =
        from.ReadRows(Tables::Bookmarks, BookmarkColumns, QStringLiteral("1=1 order by ID"));
    const QList<QStringList> categories =
        from.ReadRows(Tables::Categories, {Columns::CategoryName}, QStringLiteral("1=1 order by ID"));
    const QList<QStringList> history =
        from.ReadRows(Tables::History, {Columns::Address}, QStringLiteral("1=1 order by ID"));
    if (!to.BeginTransaction())
        return copied;
    bool ok = (!makeTables || makeTables(to)) && CopyProtection(from, to);
    const qsizetype total = bookmarks.size();
    // The tables were just made or emptied: an address not met before in the copy is new there.
    // The search index takes the rows in one statement at the end rather than row by row.
    const std::optional<qint64> indexedUpTo = ok ? SearchIndex::SetAside(to) : std::nullopt;
    // 2 is the address's place in BookmarkColumns, the same one the loop checks for repeats.
    const std::unique_ptr<RowWriter> writer = ok ? to.Writer(Tables::Bookmarks, BookmarkColumns, 2) : nullptr;
    ok = ok && writer;
    QSet<QString> addresses;
    for (qsizetype i = 0; ok && i < total; ++i) {
        // Asked before each row with the number already passed: for 3 rows it hears 0, 1 and 2.
        if (progress && !progress(i, total))
            ok = false;
        else if (addresses.contains(bookmarks[i][2]))
            ++copied.repeated;
        else if ((ok = writer->Add(bookmarks[i].constData(), true) == RowWriter::Added))
            addresses.insert(bookmarks[i][2]), ++copied.bookmarks;
    }
    // Finish comes before LastId and Take because a writer may hold rows back until then. With 0
    // set aside and a last ID of 40, Take gets the rows after 0 up to 40.
    ok = ok && writer->Finish() &&
         (!indexedUpTo || (SearchIndex::Take(to, *indexedUpTo, writer->LastId()) && SearchIndex::Follow(to)));
    QSet<QString> names;
    for (const QStringList& row : categories) {
        // Repeated names are passed over uncounted: A, B, A gives 2 categories.
        if (!ok || names.contains(row[0]))
            continue;
        names.insert(row[0]);
        ok = to.Insert(Tables::Categories, Columns::CategoryName, {row[0]});
        copied.categories += ok;
    }
    for (const QStringList& row : history) {
        ok = ok && to.Insert(Tables::History, Columns::Address, {row[0]});
        copied.history += ok;
    }
    if (ok && to.Commit()) {
        copied.ok = true;
        return copied;
    }
    // A fresh result drops the counts gathered so far, so a failed copy reports zeros.
    to.Rollback();
    return {};
}
