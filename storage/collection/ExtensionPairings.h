#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class PasswordVault;
class RecordTable;

// The browser extensions the user paired with qavex, each with the key its messages are sealed
// with. The key is kept as the passwords are: sealed (bound to its row) while they are.
class ExtensionPairings {
public:
    struct Pairing {
        QString id;
        QString browser;
        QString extension;
        QString pairedAt;
    };
    enum class KeyState { Found, Unknown, Locked, Failed };

    ExtensionPairings(RecordTable& records, PasswordVault& vault) : m_records(records), m_vault(vault) {}

    QList<Pairing> All() const;
    // A new pairing holding `key`; its ID, or nullopt when it could not be stored (locked, a
    // database that refused).
    std::optional<QString> Add(const QString& browser, const QString& extension, const QByteArray& key);
    // The key of pairing `id` into `key` when Found.
    KeyState KeyOf(const QString& id, QByteArray& key);
    bool Remove(const QString& id);

private:
    RecordTable& m_records;
    PasswordVault& m_vault;
};
