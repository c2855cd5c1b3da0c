/*
 * Seals and opens stored passwords under one collection key, which is kept in the keyring or
 * wrapped by a key derived from the primary password. Unlock reads the protection row, obtains the
 * key and hands it to Accept, which tests it against the row's key check before keeping it. Seal
 * and Open read the row again and use the key while that check still matches the remembered one.
 * SwitchTo and Renew prepare the next row first, then reseal the values and write the row in one
 * transaction; the members follow after the commit.
 */
#include "PasswordVault.h"

#include "RecordTable.h"
#include "RegistrableDomain.h"
#include "SealedText.h"
#include "StorageNames.h"

#include <sodium.h>

#include <QList>


namespace {

// Sealed under the key when it is chosen: a key from the keyring that opens it is this collection's.
// Sealed bound, it also says that every value of the collection is bound to its place.
const QString KeyCheckText = QStringLiteral("qavex");
// Shares its prefix with PlaceData but has no collection hash, column or row, so it cannot equal
// the place of a stored value.
const QByteArray KeyCheckPlace = QByteArrayLiteral("qavex\x1f密钥校验");

QString SealKeyCheck(const SecretBytes& key)
{
    return SealBoundText(KeyCheckText, key, KeyCheckPlace);
}

// A bound check must open to the exact text. For an older, unbound one it is enough that the key
// opens it; the text is not compared.
bool KeyChecks(const QString& keyCheck, const SecretBytes& key)
{
    return IsBoundText(keyCheck) ? OpenBoundText(keyCheck, key, KeyCheckPlace) == KeyCheckText
                                 : OpenSealedText(keyCheck, key).has_value();
}

QString ModeName(PasswordProtection mode)
{
    return mode == PasswordProtection::Keyring ? Protection::KeyringMode : Protection::PrimaryPasswordMode;
}

} // namespace

PasswordVault::PasswordVault(RecordTable& records, SystemKeyring keyring)
    : m_records(records), m_keyring(std::move(keyring)), m_cost(PrimaryPasswordCost::Moderate())
{
}

// Destroying m_derivations joins the threads still running, so closing a vault right after a
// cancelled unlock can take as long as the rest of that derivation.
PasswordVault::~PasswordVault() = default;

// Touches error on failure alone, so callers start it at None and read it when no key comes back.
// A cancel is told apart from a libsodium failure because the user needs no error message for the
// first.
std::optional<SecretBytes> PasswordVault::DeriveKey(const QString& password, const QByteArray& salt,
                                                    PrimaryPasswordCost cost, VaultError& error)
{
    bool cancelled = false;
    std::optional<SecretBytes> key = m_derivations.Derive(password, salt, cost, m_waiter, cancelled);
    if (!key)
        error = cancelled ? VaultError::Cancelled : VaultError::CryptoFailed;
    return key;
}

// No result means an unprotected collection, and callers then treat stored text as plain. The
// record set is closed on each way out once the query has run.
std::optional<PasswordVault::Setting> PasswordVault::ReadSetting()
{
    if (!m_records.HasColumns(Protection::Table, {Protection::Mode}))
        return std::nullopt;
    if (m_records.Query(Protection::Table, {}) == 0) {
        m_records.CloseRecordSet();
        return std::nullopt;
    }
    Setting setting;
    const QString mode = m_records.ReadText(Protection::Mode);
    setting.mode =
        mode == Protection::KeyringMode ? PasswordProtection::Keyring : PasswordProtection::PrimaryPassword;
    setting.salt = QByteArray::fromBase64(m_records.ReadText(Protection::Salt).toLatin1());
    // Text that is not a number gives 0, which is below the lower bound in IsSane; Unlock then
    // answers Damaged for a primary password row.
    setting.operations = m_records.ReadText(Protection::Operations).toULongLong();
    setting.memory = m_records.ReadText(Protection::Memory).toULongLong();
    setting.wrappedKey = QByteArray::fromBase64(m_records.ReadText(Protection::WrappedKey).toLatin1());
    setting.keyCheck = m_records.ReadText(Protection::KeyCheck);
    setting.keyringItem = m_records.ReadText(Protection::KeyringItem);
    m_records.CloseRecordSet();
    return setting;
}

bool PasswordVault::WriteSetting(const std::optional<Setting>& setting)
{
    // Without protection the file is as it always was: no table of ours in it.
    if (!setting)
        return m_records.DropTable(Protection::Table);
    using namespace Protection;
    // Emptying the table before the insert keeps it at one row. Callers run this inside their
    // transaction, so a failed insert does not cost the collection its old row and the wrapped key
    // in it.
    return m_records.CreateTable(
               Table,
               m_records.IdColumnDefinition() +
                   QStringLiteral(", %1 TEXT, %2 TEXT, %3 BIGINT, %4 BIGINT, %5 TEXT, %6 TEXT, %7 TEXT")
                       .arg(Mode, Salt, Operations, Memory, WrappedKey, KeyCheck, KeyringItem)) &&
           m_records.DeleteAll(Table) &&
           m_records.Insert(
               Table,
               QStringList{Mode, Salt, Operations, Memory, WrappedKey, KeyCheck, KeyringItem}.join(u','),
               {ModeName(setting->mode), QString::fromLatin1(setting->salt.toBase64()), setting->operations,
                setting->memory, QString::fromLatin1(setting->wrappedKey.toBase64()), setting->keyCheck,
                setting->keyringItem});
}

bool PasswordVault::OnlyPrimaryPassword() const
{
    return m_records.IsServer();
}

PasswordProtection PasswordVault::Protection()
{
    const std::optional<Setting> setting = ReadSetting();
    return setting ? setting->mode : PasswordProtection::None;
}

// A key counts just for the key check it was accepted under. Once the row carries another check,
// m_keyFor no longer matches and the vault reads as locked until the next Unlock.
bool PasswordVault::KeyIsCurrent(const Setting& setting) const
{
    return !m_key.IsEmpty() && m_keyFor == setting.keyCheck;
}

bool PasswordVault::IsUnlocked()
{
    const std::optional<Setting> setting = ReadSetting();
    // An unprotected collection counts as unlocked, since there is no key to wait for.
    return !setting || KeyIsCurrent(*setting);
}

void PasswordVault::Lock()
{
    // m_unboundOpen may keep its old value: Open asks for a current key before it gets to that
    // flag, and Accept sets it again along with the key.
    m_key = SecretBytes();
    m_keyFor.clear();
}

VaultError PasswordVault::Accept(SecretBytes key, const Setting& setting)
{
    // A keyring may hand over some other collection's key, hence KeyMismatch. A key that came out
    // of the wrapped bytes has already proved the password, so a failing check there points to a
    // changed row. The members are untouched in both cases.
    if (!KeyChecks(setting.keyCheck, key))
        return setting.mode == PasswordProtection::Keyring ? VaultError::KeyMismatch : VaultError::Tampered;
    m_key = std::move(key);
    m_keyFor = setting.keyCheck;
    // The form of the key check speaks for the whole collection: unbound means that older values
    // may still be around. Binding them may fail without failing the unlock, because the flag
    // keeps them readable.
    m_unboundOpen = !IsBoundText(setting.keyCheck);
    if (m_unboundOpen)
        BindOlderValues(setting);
    return VaultError::None;
}

void PasswordVault::BindOlderValues(const Setting& setting)
{
    // Inside somebody else's transaction a failure would undo their work too: the next unlock binds.
    if (m_records.InTransaction())
        return;
    Setting bound = setting;
    bound.keyCheck = SealKeyCheck(m_key);
    VaultError error = VaultError::None;
    if (bound.keyCheck.isEmpty() || !m_records.BeginTransaction())
        return;
    // The same key serves as old and new, so values already bound are left alone while unbound and
    // plain ones are sealed in place. m_keyFor changes after the commit; had it changed earlier, a
    // rollback would leave it unlike the stored check and the vault would read as locked.
    if (Reseal(true, m_key, &m_key, error) && WriteSetting(bound) && m_records.Commit()) {
        m_keyFor = bound.keyCheck;
        m_unboundOpen = false;
        return;
    }
    m_records.Rollback();
}

QByteArray PasswordVault::PlaceData(const SealPlace& place, const SecretBytes& key)
{
    // The collection is named by its key: one made for it when protection was first chosen, kept
    // through every switch and carried by its copies (a server it moved to, a backup).
    unsigned char collection[16];
    static const QByteArray label = QByteArrayLiteral("qavex collection");
    crypto_generichash(collection, sizeof collection,
                       reinterpret_cast<const unsigned char*>(label.constData()), std::size_t(label.size()),
                       key.Data(), key.Size());
    // For column P and row 7 this gives "qavex", 32 hex digits of the hash, "P", "7" and the site,
    // with the byte 0x1f between them. Stored values are bound to these exact bytes, so a change
    // to the order, separator or hash makes the existing ones unreadable. Using the site and not
    // the full address lets an address change within one site.
    QByteArray data = QByteArrayLiteral("qavex\x1f");
    data += QByteArray(reinterpret_cast<const char*>(collection), sizeof collection).toHex();
    data += '\x1f' + place.column.toUtf8() + '\x1f' + QByteArray::number(place.row) + '\x1f' +
            SiteOfAddress(place.address).toUtf8();
    sodium_memzero(collection, sizeof collection);
    return data;
}

// Writes error just when it returns nothing. ResealTable relies on this: it takes any error other
// than None as a reason to stop.
std::optional<QString> PasswordVault::OpenWith(const QString& stored, const SealPlace& place,
                                               const SecretBytes& key, VaultError& error) const
{
    std::optional<QString> plain;
    if (IsBoundText(stored)) {
        plain = OpenBoundText(stored, key, PlaceData(place, key));
        if (!plain)
            error = VaultError::Misplaced;
    } else if (m_unboundOpen) {
        plain = OpenSealedText(stored, key);
        if (!plain)
            error = VaultError::Tampered;
    } else {
        // A bound collection has no unbound values: one found is planted (an older copy's, say).
        error = VaultError::Misplaced;
    }
    return plain;
}

VaultError PasswordVault::Unlock(const QString& primaryPassword)
{
    if (!CryptoReady())
        return VaultError::CryptoFailed;
    const std::optional<Setting> setting = ReadSetting();
    if (!setting)
        return VaultError::None;
    // Comes before the keyring and the derivation, so a repeated Unlock costs one read of the row
    // and ignores the password given.
    if (KeyIsCurrent(*setting))
        return VaultError::None;
    if (setting->mode == PasswordProtection::Keyring) {
        SystemKeyring::Answer answer = m_keyring.Read(setting->keyringItem);
        if (!answer.ok) {
            m_keyringError = answer.error;
            // Cancelled is tested before missing, so an answer with both set is reported as the
            // user's own choice. The keyring's message is kept for all three outcomes.
            return answer.cancelled ? VaultError::Cancelled
                   : answer.missing ? VaultError::KeyMissing
                                    : VaultError::KeyringFailed;
        }
        SecretBytes key = SecretBytes::CopyOf(reinterpret_cast<const unsigned char*>(answer.data.constData()),
                                              std::size_t(answer.data.size()));
        Wipe(answer.data);
        // Checked before Accept, so a keyring entry of another length is reported as a mismatch
        // without being tried as a key.
        if (key.Size() != SealKeySize)
            return VaultError::KeyMismatch;
        return Accept(std::move(key), *setting);
    }
    // The cost comes from the stored row and not from m_cost, which applies to the next wrapping.
    const PrimaryPasswordCost cost{setting->operations, setting->memory};
    // Out of bounds is tested before too dear, which gives two answers. With libsodium's moderate
    // limit of 3 operations and the upper bound of 16, a row with 17 is Damaged, while one with 4
    // passes here and ends as CostAbnormal below.
    if (!cost.IsSane() || setting->salt.size() != crypto_pwhash_SALTBYTES)
        return VaultError::Damaged;
    // Seconds per try, then taken for a wrong password: said for what it is instead.
    if (cost.IsAboveOurs())
        return VaultError::CostAbnormal;
    VaultError error = VaultError::None;
    const std::optional<SecretBytes> derived =
        DeriveKey(primaryPassword, setting->salt, {setting->operations, setting->memory}, error);
    if (!derived)
        return error;
    std::optional<SecretBytes> key = OpenSealedBytes(setting->wrappedKey, *derived);
    // No record of the password itself exists to compare with: a wrong one derives another key,
    // and that key fails to open the wrapped bytes.
    if (!key || key->Size() != SealKeySize)
        return VaultError::WrongPassword;
    return Accept(std::move(*key), *setting);
}

// Refusals come back as no value with the reason in error, so a caller must not store anything
// then. On an unprotected local collection the plain text is returned as what to store.
std::optional<QString> PasswordVault::Seal(const QString& plain, const SealPlace& place, VaultError* error)
{
    VaultError unused;
    VaultError& why = error ? *error : unused;
    why = VaultError::None;
    const std::optional<Setting> setting = ReadSetting();
    // Returned before the server and lock checks, so a bookmark without a password can be saved
    // even while the vault is locked.
    if (plain.isEmpty())
        return plain;
    if (m_records.IsServer() && (!setting || setting->mode != PasswordProtection::PrimaryPassword)) {
        why = VaultError::ServerNeedsPrimaryPassword;
        return std::nullopt;
    }
    if (!setting)
        return plain;
    if (!KeyIsCurrent(*setting)) {
        why = VaultError::Locked;
        return std::nullopt;
    }
    // The value is bound to its row number, so the row must exist first. The default row 0 gives
    // an empty text here and ends as CryptoFailed.
    QString sealed = place.row > 0 ? SealBoundText(plain, m_key, PlaceData(place, m_key)) : QString();
    if (sealed.isEmpty()) {
        why = VaultError::CryptoFailed;
        return std::nullopt;
    }
    return sealed;
}

std::optional<QString> PasswordVault::Open(const QString& stored, const SealPlace& place, VaultError* error)
{
    VaultError unused;
    VaultError& why = error ? *error : unused;
    why = VaultError::None;
    // Plain values come back even while the vault is locked, as no key is needed for them.
    if (!IsSealedText(stored))
        return stored;
    // Without protection nothing is sealed: a password of the user's may well begin like a sealed one.
    const std::optional<Setting> setting = ReadSetting();
    if (!setting)
        return stored;
    if (!KeyIsCurrent(*setting)) {
        why = VaultError::Locked;
        return std::nullopt;
    }
    return OpenWith(stored, place, m_key, why);
}

bool PasswordVault::ReaddressNeedsKey(qint64 row, const QString& from, const QString& to)
{
    if (SiteOfAddress(from) == SiteOfAddress(to))
        return false;
    // Asks the database alone, so it works while locked and lets a caller unlock before starting
    // the change. In LIKE the underscore matches any one character, so prefixes that differ in
    // that place are all found.
    return m_records.Exists(Tables::Bookmarks, Columns::Id,
                            QStringLiteral("ID=? and (密码 like 'qvx_:%' or 动态验证码密钥 like 'qvx_:%')"),
                            {row});
}

// Opens each value at the old site and seals it at the new one. Both columns are worked out before
// the single Update, so a failure in the second does not leave the first already bound to the new
// site.
VaultError PasswordVault::Readdress(qint64 row, const QString& from, const QString& to)
{
    if (SiteOfAddress(from) == SiteOfAddress(to))
        return VaultError::None;
    const QList<QStringList> rows = m_records.ReadRows(
        Tables::Bookmarks, {Columns::Password, Columns::OtpSecret}, QStringLiteral("ID=?"), {row});
    if (rows.isEmpty())
        return VaultError::None;
    // Same order as the columns read above, because the loop index picks both the stored value and
    // its column name.
    const QString* const columns[2] = {&Columns::Password, &Columns::OtpSecret};
    QStringList assignments;
    QVariantList values;
    for (int column = 0; column < 2; ++column) {
        const QString& stored = rows[0][column];
        // Plain and empty values are not bound to a site, so they stay as they are.
        if (!IsSealedText(stored))
            continue;
        VaultError error = VaultError::None;
        const std::optional<QString> plain = Open(stored, {*columns[column], row, from}, &error);
        if (!plain)
            return error;
        const std::optional<QString> sealed = Seal(*plain, {*columns[column], row, to}, &error);
        if (!sealed)
            return error;
        assignments.append(*columns[column] + QStringLiteral("=?"));
        values.append(*sealed);
    }
    if (assignments.isEmpty())
        return VaultError::None;
    values.append(row);
    return m_records.Update(Tables::Bookmarks, assignments.join(u','), QStringLiteral("ID=?"), values)
               ? VaultError::None
               : VaultError::StorageFailed;
}

// Wraps the given key without changing it, so sealed values remain valid. Each call draws a new
// salt, so even the same password gives another wrapping key.
std::optional<PasswordVault::Setting> PasswordVault::Wrap(const SecretBytes& key,
                                                          const QString& primaryPassword, VaultError& error)
{
    Setting setting;
    setting.mode = PasswordProtection::PrimaryPassword;
    setting.salt.resize(crypto_pwhash_SALTBYTES);
    randombytes_buf(setting.salt.data(), std::size_t(setting.salt.size()));
    // Stored beside the salt because Unlock needs the same numbers to derive the same key. Unlock
    // refuses costs above Moderate, so m_cost must not exceed it.
    setting.operations = m_cost.operations;
    setting.memory = m_cost.memory;
    const std::optional<SecretBytes> derived =
        DeriveKey(primaryPassword, setting.salt, {setting.operations, setting.memory}, error);
    if (!derived)
        return std::nullopt;
    setting.wrappedKey = SealBytes(key.Data(), key.Size(), *derived);
    setting.keyCheck = SealKeyCheck(key);
    return setting;
}

// Stops at the first failure, possibly with some rows already updated. The caller must therefore
// hold a transaction and roll it back when this returns false.
bool PasswordVault::Reseal(bool seal, const SecretBytes& key, const SecretBytes* oldKey, VaultError& error)
{
    // Passwords and authenticator secrets are kept alike: sealed together, opened together, each
    // bound to its row and its site. The keys of paired browser extensions go with them (bound to
    // their row alone).
    return ResealTable({Tables::Bookmarks, Columns::Address, {Columns::Password, Columns::OtpSecret}}, seal,
                       key, oldKey, error) &&
           (!m_records.HasColumns(Pairings::Table, {Pairings::Key}) ||
            ResealTable({Pairings::Table, {}, {Pairings::Key}}, seal, key, oldKey, error));
}

// Three uses: sealing without oldKey seals all values; sealing with it seals plain values, binds
// unbound ones and leaves bound ones; unsealing with it opens sealed values and leaves plain ones.
// The error passed in must be None, since it is tested after each value.
bool PasswordVault::ResealTable(const SealedColumns& sealed, bool seal, const SecretBytes& key,
                                const SecretBytes* oldKey, VaultError& error)
{
    struct Row {
        qint64 id;
        QString address;
        QStringList values;
    };
    QStringList fields{Columns::Id};
    if (!sealed.addressColumn.isEmpty())
        fields.append(sealed.addressColumn);
    fields += sealed.columns;
    // Two columns A and B give "A<>'' or B<>''", so rows with nothing stored are not read at all.
    QStringList anyStored;
    for (const QString& column : sealed.columns)
        anyStored.append(column + QStringLiteral("<>''"));
    // The rows are collected first and the record set is closed before any Update, so the table is
    // not changed while it is being walked.
    QList<Row> rows;
    for (RecordSet set =
             m_records.Query(sealed.table, fields.join(u','), anyStored.join(QStringLiteral(" or ")));
         set != 0 && !m_records.IsAfterLast(set); m_records.MoveNext(set)) {
        Row row{m_records.ReadText(Columns::Id).toLongLong(),
                sealed.addressColumn.isEmpty() ? QString() : m_records.ReadText(sealed.addressColumn),
                {}};
        for (const QString& column : sealed.columns)
            row.values.append(m_records.ReadText(column));
        rows.append(row);
    }
    m_records.CloseRecordSet();
    for (Row& row : rows) {
        QStringList assignments;
        QVariantList values;
        for (qsizetype column = 0; column < sealed.columns.size(); ++column) {
            const QString& stored = row.values[column];
            if (stored.isEmpty())
                continue;
            const SealPlace place{sealed.columns[column], row.id, row.address};
            QString changed;
            // A user's plain password may begin like a sealed one. Without oldKey it is sealed as
            // it stands; trying to open it would fail and stop the whole switch.
            if (seal && (!oldKey || !IsSealedText(stored))) {
                // Coming from no protection, every value is plain, whatever it looks like.
                changed = SealBoundText(stored, key, PlaceData(place, key));
            } else if (IsSealedText(stored)) {
                // Between protected modes the key stays; what it does not open is not ours to keep.
                std::optional<QString> plain =
                    oldKey ? OpenWith(stored, place, *oldKey, error) : std::nullopt;
                // A more exact error from OpenWith, such as Misplaced, is kept; Tampered fills in
                // where none was set.
                if (!plain && error == VaultError::None)
                    error = VaultError::Tampered;
                else if (plain && !seal)
                    changed = *plain;
                else if (plain && !IsBoundText(stored))
                    changed = SealBoundText(*plain, key, PlaceData(place, key));
                if (plain)
                    WipeText(*plain);
            }
            if (error != VaultError::None)
                return false;
            // Null marks a value that needs no change, such as a bound one while sealing or a
            // plain one while unsealing.
            if (changed.isNull())
                continue;
            assignments.append(sealed.columns[column] + QStringLiteral("=?"));
            values.append(changed);
        }
        if (assignments.isEmpty())
            continue;
        // The row id goes last because its placeholder follows those of the assignments.
        values.append(row.id);
        if (!m_records.Update(sealed.table, assignments.join(u','), QStringLiteral("ID=?"), values)) {
            error = VaultError::StorageFailed;
            return false;
        }
    }
    return true;
}

VaultError PasswordVault::SwitchTo(PasswordProtection target, const QString& primaryPassword)
{
    if (!CryptoReady())
        return VaultError::CryptoFailed;
    if (m_records.IsServer() && target != PasswordProtection::PrimaryPassword)
        return VaultError::ServerNeedsPrimaryPassword;
    const std::optional<Setting> current = ReadSetting();
    // Leaving or renewing a protected mode needs the current key to open or rewrap what is stored,
    // so a locked vault is refused before anything is written.
    if (current && !KeyIsCurrent(*current))
        return VaultError::Locked;
    const PasswordProtection from = current ? current->mode : PasswordProtection::None;
    if (target == from)
        return target == PasswordProtection::None ? VaultError::None : Renew(*current, primaryPassword);

    // Moving between the keyring and a primary password keeps the key: no password is resealed.
    SecretBytes key;
    // A copy, so that m_key still matches the stored row if the switch fails. A new random key is
    // made just when protection starts from none.
    if (target != PasswordProtection::None)
        key = current ? m_key.Copy() : SecretBytes::Random(SealKeySize);
    if (target != PasswordProtection::None && key.Size() != SealKeySize)
        return VaultError::CryptoFailed;

    VaultError error = VaultError::None;
    std::optional<Setting> next;
    if (target == PasswordProtection::PrimaryPassword) {
        // Derived before the transaction begins: a cancel during the long wait leaves the database
        // unchanged and holds no transaction open.
        next = Wrap(key, primaryPassword, error);
        if (!next)
            return error;
    } else if (target == PasswordProtection::Keyring) {
        next = Setting();
        next->mode = PasswordProtection::Keyring;
        // Each switch to the keyring gets its own item name, "collection-" and 32 hex digits from
        // 16 random bytes, so it does not overwrite the key of another collection.
        QByteArray id(16, Qt::Uninitialized);
        randombytes_buf(id.data(), std::size_t(id.size()));
        next->keyringItem = QStringLiteral("collection-") + QString::fromLatin1(id.toHex());
        next->keyCheck = SealKeyCheck(key);
        // Kept before the passwords are sealed: a collection never refers to a key that is not there.
        QByteArray bytes(reinterpret_cast<const char*>(key.Data()), qsizetype(key.Size()));
        const SystemKeyring::Answer answer = m_keyring.Write(next->keyringItem, bytes);
        Wipe(bytes);
        if (!answer.ok) {
            m_keyringError = answer.error;
            return answer.cancelled ? VaultError::Cancelled : VaultError::KeyringFailed;
        }
    }

    // Values and protection row must change together. If one were committed alone, the row would
    // no longer say how the values can be opened. A null old key tells Reseal that the stored
    // values are plain.
    const bool stored = m_records.BeginTransaction() &&
                        Reseal(target != PasswordProtection::None, key, current ? &m_key : nullptr, error) &&
                        WriteSetting(next) && m_records.Commit();
    if (!stored) {
        m_records.Rollback();
        // The database no longer refers to the new item after the rollback, so it is taken out of
        // the keyring again.
        if (next && next->mode == PasswordProtection::Keyring)
            m_keyring.Remove(next->keyringItem);
        return error == VaultError::None ? VaultError::StorageFailed : error;
    }
    // Removed after the commit, because until then a rollback would bring back the row that needs
    // this item.
    if (current && current->mode == PasswordProtection::Keyring)
        m_keyring.Remove(current->keyringItem);
    // For a switch to no protection both are empty here, which leaves the vault without a key, as
    // Lock does.
    m_key = std::move(key);
    m_keyFor = next ? next->keyCheck : QString();
    m_unboundOpen = false;
    return VaultError::None;
}

VaultError PasswordVault::ChangePrimaryPassword(const QString& newPassword)
{
    // Works from other modes too: a keyring or unprotected collection is moved to the primary
    // password. The old password is not asked for, but a protected collection must be unlocked.
    return SwitchTo(PasswordProtection::PrimaryPassword, newPassword);
}

VaultError PasswordVault::Renew(const Setting& current, const QString& primaryPassword)
{
    // The same mode again: a new primary password rewraps the key, and plain values that an older
    // copy of qavex wrote meanwhile are sealed; sealed values stay as they are.
    VaultError error = VaultError::None;
    std::optional<Setting> next;
    if (current.mode == PasswordProtection::PrimaryPassword) {
        next = Wrap(m_key, primaryPassword, error);
        if (!next)
            return error;
    } else {
        // Every value is bound below; the key check says so.
        next = current;
        // The keyring item and the key in it stay the same. The check is sealed anew because the
        // current one may be unbound, when binding at unlock was put off or failed.
        next->keyCheck = SealKeyCheck(m_key);
    }
    const bool stored = m_records.BeginTransaction() && Reseal(true, m_key, &m_key, error) &&
                        WriteSetting(next) && m_records.Commit();
    if (!stored) {
        m_records.Rollback();
        return error == VaultError::None ? VaultError::StorageFailed : error;
    }
    // Follows the check just written; with the old one the vault would read as locked right after
    // a successful change.
    m_keyFor = next->keyCheck;
    m_unboundOpen = false;
    return VaultError::None;
}
