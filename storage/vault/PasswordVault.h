#pragma once

#include "KeyDerivations.h"
#include "SecretBytes.h"
#include "SystemKeyring.h"

#include <QString>
#include <QStringList>

#include <optional>

class RecordTable;

enum class PasswordProtection { None, Keyring, PrimaryPassword };

enum class VaultError {
    None,
    Locked,        // the key is needed and not unlocked yet
    WrongPassword, // the primary password does not open the key
    KeyringFailed, // the Secret Service did not answer or refused; see KeyringError()
    Cancelled,     // the user stopped waiting for the Secret Service; nothing was changed
    KeyMissing,    // the Secret Service has no key for this collection
    KeyMismatch,   // the Secret Service's key is not this collection's
    Tampered,      // a sealed value is not authentic under the key
    Misplaced,     // a sealed value is not of this row, column or site (moved there, or the address changed)
    StorageFailed, // the database refused the change; nothing was changed
    CryptoFailed,  // libsodium could not start or ran out of memory
    Damaged,       // the stored protection row is not one qavex could have written (a cost out of bounds)
    CostAbnormal,  // a derivation cost above what qavex writes: refused before the long derivation
    // The collection is on a shared server: passwords there are sealed under a primary password,
    // never plain and never under one machine's keyring
    ServerNeedsPrimaryPassword,
};

// Where a sealed value is kept: it opens there only. A value moved to another row or column, or a
// row whose address was changed to another site behind qavex's back, no longer opens.
struct SealPlace {
    QString column;
    qint64 row = 0;
    QString address;
};

// The one place where passwords of 网址 are sealed and opened. The key lives in the desktop's keyring
// or is wrapped by a key derived from the primary password (table 密码保护, one row); without that
// table, passwords are stored plain as they always were. The vault reads the table on every use, so
// a change by another copy of qavex locks it again rather than mixing keys.
class PasswordVault {
public:
    explicit PasswordVault(RecordTable& records, SystemKeyring keyring = SystemKeyring());
    ~PasswordVault();
    PasswordVault(const PasswordVault&) = delete;
    PasswordVault& operator=(const PasswordVault&) = delete;

    // Waits for `finished` while the windows stay live (progress, 取消); false when the user gave up.
    // Given by the window: a key is then derived from the primary password beside it. Without one
    // (a command, a test) it is derived where it is asked for.
    using Waiter = KeyDerivations::Waiter;
    void SetWaiter(Waiter waiter) { m_waiter = std::move(waiter); }

    PasswordProtection Protection();
    // On a shared server only the primary password protects passwords.
    bool OnlyPrimaryPassword() const;
    // Whether passwords can be sealed and opened now without unlocking.
    bool IsUnlocked();
    // Keyring: fetches the key (the argument is ignored). Primary password: derives and unwraps.
    // Cancelled when the user gave up waiting for the Secret Service or the derivation.
    VaultError Unlock(const QString& primaryPassword = {});
    void Lock();

    // What to store for this password at `place`: sealed under protection (an empty password stays
    // empty).
    std::optional<QString> Seal(const QString& plain, const SealPlace& place, VaultError* error = nullptr);
    // The password a stored value holds; a plain value is its own password.
    std::optional<QString> Open(const QString& stored, const SealPlace& place, VaultError* error = nullptr);

    // Row `row` is being given the address `to` (it had `from`), inside the caller's transaction: its
    // sealed values are sealed again for the new site; within one site nothing changes.
    VaultError Readdress(qint64 row, const QString& from, const QString& to);
    // Whether that needs the key (sealed values and another site).
    bool ReaddressNeedsKey(qint64 row, const QString& from, const QString& to);

    // Seals or unseals every stored password and records the key's new place, in one transaction.
    // Leaving a protected mode needs the vault unlocked; the primary password is the new one.
    VaultError SwitchTo(PasswordProtection target, const QString& primaryPassword = {});
    // Rewraps the key under a new primary password; no sealed password is touched.
    VaultError ChangePrimaryPassword(const QString& newPassword);

    // The Secret Service's own words for the last KeyringFailed.
    QString KeyringError() const { return m_keyringError; }
    // What the next primary password costs to derive; the default is libsodium's moderate limits.
    void SetPrimaryPasswordCost(PrimaryPasswordCost cost) { m_cost = cost; }

private:
    struct Setting {
        PasswordProtection mode = PasswordProtection::None;
        QByteArray salt;
        quint64 operations = 0;
        quint64 memory = 0;
        QByteArray wrappedKey;
        QString keyCheck;
        QString keyringItem;
    };
    std::optional<Setting> ReadSetting();
    bool WriteSetting(const std::optional<Setting>& setting);
    bool KeyIsCurrent(const Setting& setting) const;
    VaultError Accept(SecretBytes key, const Setting& setting);
    std::optional<Setting> Wrap(const SecretBytes& key, const QString& primaryPassword, VaultError& error);
    std::optional<SecretBytes> DeriveKey(const QString& password, const QByteArray& salt,
                                         PrimaryPasswordCost cost, VaultError& error);
    VaultError Renew(const Setting& current, const QString& primaryPassword);
    bool Reseal(bool seal, const SecretBytes& key, const SecretBytes* oldKey, VaultError& error);
    // The sealed columns of one table; without an address column, values are bound to their row alone.
    struct SealedColumns {
        QString table;
        QString addressColumn;
        QStringList columns;
    };
    bool ResealTable(const SealedColumns& sealed, bool seal, const SecretBytes& key,
                     const SecretBytes* oldKey, VaultError& error);
    // Values sealed before they were bound to their place are bound where they are, with the key
    // check that marks the collection as bound, in one transaction; left as they were on failure.
    void BindOlderValues(const Setting& setting);
    // What a sealed value at `place` is bound to, under `key`.
    static QByteArray PlaceData(const SealPlace& place, const SecretBytes& key);
    // The plain text of a stored value at `place`; unbound values only while the collection has them.
    std::optional<QString> OpenWith(const QString& stored, const SealPlace& place, const SecretBytes& key,
                                    VaultError& error) const;

    RecordTable& m_records;
    SystemKeyring m_keyring;
    PrimaryPasswordCost m_cost;
    SecretBytes m_key;
    QString m_keyFor; // the key check of the setting the key was accepted under
    // The collection was sealed before values were bound to their place: its older values still open.
    bool m_unboundOpen = false;
    Waiter m_waiter;
    KeyDerivations m_derivations;
    QString m_keyringError;
};
