/*
 * Stores browser pairings in a table of their own, each with a sealed key, and gives the key back
 * on request. Adding inserts the row without its key, seals the key for that row's number and
 * updates the row, all in one transaction. Reading rebuilds the same seal place from the stored
 * row before opening the key. A table that does not exist yet reads as having no pairings.
 */
#include "ExtensionPairings.h"

#include "PasswordVault.h"
#include "RecordTable.h"
#include "StorageNames.h"

#include <QDateTime>

#include <sodium.h>

namespace {

// The order matters twice: All() reads row[0] to row[3] by it, and Add() lists its inserted values
// in it.
const QStringList Fields{Pairings::Id, Pairings::Browser, Pairings::Extension, Pairings::PairedAt};

bool Exists(const RecordTable& records)
{
    return records.HasColumns(Pairings::Table, {Pairings::Id, Pairings::Key});
}

} // namespace

QList<ExtensionPairings::Pairing> ExtensionPairings::All() const
{
    QList<Pairing> pairings;
    if (!Exists(m_records))
        return pairings;
    for (const QStringList& row : m_records.ReadRows(Pairings::Table, Fields, {}))
        pairings.append({row[0], row[1], row[2], row[3]});
    return pairings;
}

std::optional<QString> ExtensionPairings::Add(const QString& browser, const QString& extension,
                                              const QByteArray& key)
{
    using namespace Pairings;
    // Three random 32-bit numbers in hex without padding, so the length varies up to 24 digits: 31
    // contributes just "1f".
    const QString id = QString::fromLatin1(QByteArray::number(randombytes_random(), 16) +
                                           QByteArray::number(randombytes_random(), 16) +
                                           QByteArray::number(randombytes_random(), 16));
    // The table is made before the transaction begins, so a later rollback takes back the row but
    // not the table.
    if (!m_records.CreateTable(Table, m_records.IdColumnDefinition() +
                                          QStringLiteral(", %1 TEXT, %2 TEXT, %3 TEXT, %4 TEXT, %5 TEXT")
                                              .arg(Id, Browser, Extension, Key, PairedAt)) ||
        !m_records.BeginTransaction())
        return std::nullopt;
    // Sealed for its own row, so the row is made first.
    bool stored =
        m_records.Insert(Table, Fields.join(u','),
                         {id, browser, extension, QDateTime::currentDateTime().toString(Qt::ISODate)});
    const qint64 row = m_records.LastInsertId();
    QString plain = QString::fromLatin1(key.toBase64());
    const std::optional<QString> sealed = stored ? m_vault.Seal(plain, {Key, row, {}}) : std::nullopt;
    WipeText(plain);
    // With nothing sealed the update is skipped and `stored` turns false, so a row without its key
    // is never committed.
    stored =
        sealed && m_records.Update(Table, Key + QStringLiteral("=?"), QStringLiteral("ID=?"), {*sealed, row});
    if (!stored || !m_records.Commit()) {
        m_records.Rollback();
        return std::nullopt;
    }
    return id;
}

ExtensionPairings::KeyState ExtensionPairings::KeyOf(const QString& id, QByteArray& key)
{
    if (!Exists(m_records))
        return KeyState::Unknown;
    // The numeric row ID is read too, because the key was sealed for that and not for the
    // pairing's text ID.
    const QList<QStringList> rows = m_records.ReadRows(Pairings::Table, {Columns::Id, Pairings::Key},
                                                       Pairings::Id + QStringLiteral("=?"), {id});
    if (rows.isEmpty())
        return KeyState::Unknown;
    VaultError error = VaultError::None;
    std::optional<QString> plain =
        m_vault.Open(rows[0][1], {Pairings::Key, rows[0][0].toLongLong(), {}}, &error);
    // Locked is told apart from other failures, so a caller can unlock and ask again.
    if (!plain)
        return error == VaultError::Locked ? KeyState::Locked : KeyState::Failed;
    key = QByteArray::fromBase64(plain->toLatin1());
    WipeText(*plain);
    // `key` is already overwritten here, so use it only on Found; 31 decoded bytes give Failed.
    return key.size() == 32 ? KeyState::Found : KeyState::Failed;
}

bool ExtensionPairings::Remove(const QString& id)
{
    // Without the table there is nothing to remove, which counts as success.
    return !Exists(m_records) || m_records.Delete(Pairings::Table, Pairings::Id + QStringLiteral("=?"), {id});
}
