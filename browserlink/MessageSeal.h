#pragma once

#include <QByteArray>

#include <optional>

// The crypto of the extension's messages, libsodium's on this side and tweetnacl's on the other
// (the same boxes byte for byte). A pairing gives both ends one key; each message after it is a
// secretbox under that key with a nonce of its own.
namespace MessageSeal {

constexpr int KeyBytes = 32;
constexpr int NonceBytes = 24;
constexpr int PublicKeyBytes = 32;

QByteArray RandomBytes(int count);

QByteArray Seal(const QByteArray& plain, const QByteArray& nonce, const QByteArray& key);
// nullopt when the box was not sealed with this key and nonce, or was changed since.
std::optional<QByteArray> Open(const QByteArray& box, const QByteArray& nonce, const QByteArray& key);

// The pairing key on its way to the extension: boxed for the extension's public key by a key pair
// made for this once (its public half goes along).
struct BoxedKey {
    QByteArray publicKey;
    QByteArray nonce;
    QByteArray box;
};
std::optional<BoxedKey> BoxFor(const QByteArray& extensionPublicKey, const QByteArray& key);
// What the extension does with it (and tests on its behalf).
std::optional<QByteArray> OpenBoxed(const BoxedKey& boxed, const QByteArray& extensionSecretKey);
// Boxed with a given key pair and nonce: known answers.
QByteArray BoxWith(const QByteArray& plain, const QByteArray& nonce, const QByteArray& theirPublicKey,
                   const QByteArray& ourSecretKey);

} // namespace MessageSeal
