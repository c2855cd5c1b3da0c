/*
 * Opens a private copy of another collection's file and reads its rows out with their sealed
 * values opened. Open refuses a file that lacks the expected tables, and ties the vault to the
 * copy's own records. Read then goes through bookmarks, categories and history, counting values
 * that did not open instead of failing on them.
 */
#include "OtherCollection.h"

#include "StorageNames.h"

#include <QFile>

bool OtherCollection::IsSqliteFile(const QString& path)
{
    QFile file(path);
    // The 16 bytes are the 15 characters and the zero after them; a shorter file compares unequal.
    return file.open(QIODevice::ReadOnly) && file.read(16) == QByteArrayLiteral("SQLite format 3\0");
}

std::unique_ptr<OtherCollection> OtherCollection::Open(const QString& path)
{
    std::unique_ptr<OtherCollection> other(new OtherCollection);
    const QString copy = other->m_copy.filePath(DatabaseFileName);
    // Stops at the first failure, so the columns are looked for only in a copy that was made and
    // opened.
    if (!other->m_copy.isValid() || !QFile::copy(path, copy) || !other->m_records.Open(copy) ||
        !other->m_records.HasColumns(Tables::Bookmarks, LegacyBookmarkColumns()) ||
        !other->m_records.HasColumns(Tables::Categories, {Columns::CategoryName}))
        return nullptr;
    other->m_vault = std::make_unique<PasswordVault>(other->m_records);
    return other;
}

std::optional<OtherCollection::Rows> OtherCollection::Read()
{
    Rows read;
    const bool hasSecrets = m_records.HasColumns(Tables::Bookmarks, {Columns::OtpSecret});
    QStringList fields = QStringList{Columns::Id} + LegacyBookmarkColumns();
    // The empty literal holds the secret's place, so row.last() is right for either layout.
    fields.append(hasSecrets ? Columns::OtpSecret : QStringLiteral("''"));
    const qsizetype password = fields.indexOf(Columns::Password);
    const auto opened = [&](const QString& stored, const QString& column, qint64 id, const QString& address) {
        if (stored.isEmpty())
            return QString();
        // A value opens with its column, row ID and address, so these are passed as stored in this
        // collection.
        const std::optional<QString> plain = m_vault->Open(stored, {column, id, address});
        if (!plain)
            ++read.leftOut;
        return plain.value_or(QString());
    };
    const bool whole = m_records.ForEachRow(Tables::Bookmarks, fields, {}, {}, [&](const QStringList& row) {
        const qint64 id = row[0].toLongLong();
        QVariantList values;
        // Stops before the last field: the secret goes to otpSecrets, at the same index as its
        // bookmark.
        for (qsizetype i = 0; i + 1 < row.size(); ++i)
            values.append(row[i]);
        values[password] = opened(row[password], Columns::Password, id, row[2]);
        read.otpSecrets.append(opened(row.last(), Columns::OtpSecret, id, row[2]));
        read.rows.bookmarks.append(values);
        return true;
    });
    // The visitor never stops the reading, so false here means it failed.
    if (!whole)
        return std::nullopt;
    for (const QStringList& row :
         m_records.ReadRows(Tables::Categories, {Columns::Id, Columns::CategoryName}, {}))
        read.rows.categories.append({row[0], row[1]});
    if (m_records.HasColumns(Tables::History, {Columns::Address}))
        for (const QStringList& row :
             m_records.ReadRows(Tables::History, {Columns::Id, Columns::Address}, {}))
            read.rows.history.append({row[0], row[1]});
    return read;
}
