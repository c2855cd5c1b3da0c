#pragma once

#include "SecretBytes.h"

#include <QByteArray>
#include <QString>

#include <optional>

// A password as stored under protection: a prefix and base64 of nonce + ciphertext
// (XChaCha20-Poly1305 under a 32-byte key). Anything without a prefix is a plain password.
// "qvx2:" values are bound to their place (associated data the caller gives), so that a value
// copied to another place does not open; "qvx1:" ones are bound to nothing (older collections,
// and the key check).
inline const QString SealedPrefix = QStringLiteral("qvx1:");
inline const QString BoundPrefix = QStringLiteral("qvx2:");
constexpr std::size_t SealKeySize = 32;

// Either kind.
bool IsSealedText(const QString& stored);
bool IsBoundText(const QString& stored);
// Empty when the key is not a sealing key.
QString SealText(const QString& plain, const SecretBytes& key);
QString SealBoundText(const QString& plain, const SecretBytes& key, const QByteArray& place);
// nullopt when the value is not authentic under this key (another key, a changed byte) or, bound,
// not at this place.
std::optional<QString> OpenSealedText(const QString& sealed, const SecretBytes& key);
std::optional<QString> OpenBoundText(const QString& sealed, const SecretBytes& key, const QByteArray& place);

// The same for raw bytes (a key wrapped by another key): nonce + ciphertext.
QByteArray SealBytes(const unsigned char* data, std::size_t size, const SecretBytes& key);
std::optional<SecretBytes> OpenSealedBytes(const QByteArray& sealed, const SecretBytes& key);
