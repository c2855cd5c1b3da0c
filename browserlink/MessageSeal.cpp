/*
 * Wraps libsodium's secretbox, for messages under a shared key, and its public-key box, for
 * handing that key over at pairing. Each function starts the library if needed and checks the
 * sizes of keys and nonces before passing pointers on, since the C calls cannot check them.
 * Failure comes back as an empty array or nullopt, never as an exception. BoxFor uses BoxWith with
 * a throwaway key pair, and OpenBoxed is its counterpart.
 */
#include "MessageSeal.h"

#include <sodium.h>

namespace MessageSeal {

namespace {

const unsigned char* Bytes(const QByteArray& array)
{
    return reinterpret_cast<const unsigned char*>(array.constData());
}

// data() on a non-const array detaches it first, so writing through this pointer leaves other
// copies of the array untouched.
unsigned char* Bytes(QByteArray& array)
{
    return reinterpret_cast<unsigned char*>(array.data());
}

// sodium_init returns 0 the first time, 1 when it has already run and -1 on failure, so calling
// this before every operation is fine.
bool Ready()
{
    return sodium_init() >= 0;
}

} // namespace

// Empty when libsodium cannot start, so callers tell failure by the size.
QByteArray RandomBytes(int count)
{
    QByteArray bytes(count, '\0');
    if (!Ready())
        return {};
    randombytes_buf(bytes.data(), size_t(count));
    return bytes;
}

// The box is 16 bytes longer than the text, for the authentication tag: 100 bytes become 116. Even
// an empty text gives 16 bytes, so an empty result always means failure.
QByteArray Seal(const QByteArray& plain, const QByteArray& nonce, const QByteArray& key)
{
    if (!Ready() || nonce.size() != NonceBytes || key.size() != KeyBytes)
        return {};
    QByteArray box(plain.size() + qsizetype(crypto_secretbox_MACBYTES), '\0');
    crypto_secretbox_easy(Bytes(box), Bytes(plain), size_t(plain.size()), Bytes(nonce), Bytes(key));
    return box;
}

std::optional<QByteArray> Open(const QByteArray& box, const QByteArray& nonce, const QByteArray& key)
{
    // The minimum length keeps the subtraction below from going negative. A box of exactly 16
    // bytes is valid and opens to an empty array, which is not the same as nullopt.
    if (!Ready() || nonce.size() != NonceBytes || key.size() != KeyBytes ||
        box.size() < qsizetype(crypto_secretbox_MACBYTES))
        return std::nullopt;
    QByteArray plain(box.size() - qsizetype(crypto_secretbox_MACBYTES), '\0');
    if (crypto_secretbox_open_easy(Bytes(plain), Bytes(box), size_t(box.size()), Bytes(nonce), Bytes(key)) !=
        0)
        return std::nullopt;
    return plain;
}

QByteArray BoxWith(const QByteArray& plain, const QByteArray& nonce, const QByteArray& theirPublicKey,
                   const QByteArray& ourSecretKey)
{
    if (!Ready() || nonce.size() != NonceBytes || theirPublicKey.size() != PublicKeyBytes ||
        ourSecretKey.size() != qsizetype(crypto_box_SECRETKEYBYTES))
        return {};
    QByteArray box(plain.size() + qsizetype(crypto_box_MACBYTES), '\0');
    // Unlike the secretbox call, this one can fail on input of the right size, when the public key
    // yields no usable shared secret.
    if (crypto_box_easy(Bytes(box), Bytes(plain), size_t(plain.size()), Bytes(nonce), Bytes(theirPublicKey),
                        Bytes(ourSecretKey)) != 0)
        return {};
    return box;
}

std::optional<BoxedKey> BoxFor(const QByteArray& extensionPublicKey, const QByteArray& key)
{
    if (!Ready() || extensionPublicKey.size() != PublicKeyBytes)
        return std::nullopt;
    BoxedKey boxed{QByteArray(PublicKeyBytes, '\0'), RandomBytes(NonceBytes), {}};
    QByteArray secretKey(qsizetype(crypto_box_SECRETKEYBYTES), '\0');
    crypto_box_keypair(Bytes(boxed.publicKey), Bytes(secretKey));
    boxed.box = BoxWith(key, boxed.nonce, extensionPublicKey, secretKey);
    // The secret half is needed for this one box only, and is cleared before either return.
    sodium_memzero(secretKey.data(), size_t(secretKey.size()));
    if (boxed.box.isEmpty())
        return std::nullopt;
    return boxed;
}

std::optional<QByteArray> OpenBoxed(const BoxedKey& boxed, const QByteArray& extensionSecretKey)
{
    if (!Ready() || boxed.nonce.size() != NonceBytes || boxed.publicKey.size() != PublicKeyBytes ||
        extensionSecretKey.size() != qsizetype(crypto_box_SECRETKEYBYTES) ||
        boxed.box.size() < qsizetype(crypto_box_MACBYTES))
        return std::nullopt;
    QByteArray plain(boxed.box.size() - qsizetype(crypto_box_MACBYTES), '\0');
    // The sender's public key and the extension's secret key give the same shared secret that
    // BoxFor got from the opposite halves.
    if (crypto_box_open_easy(Bytes(plain), Bytes(boxed.box), size_t(boxed.box.size()), Bytes(boxed.nonce),
                             Bytes(boxed.publicKey), Bytes(extensionSecretKey)) != 0)
        return std::nullopt;
    return plain;
}

} // namespace MessageSeal
