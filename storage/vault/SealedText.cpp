/*
 * Seals passwords and keys with XChaCha20-Poly1305 and opens them again. Seal lays out nonce,
 * ciphertext and tag in one array; the text functions put that into base64 behind a prefix, the
 * byte functions hand it over as it is. Opening runs the other way: prefix, base64, length and key
 * check, then decryption. Callers see failure as an empty result when sealing and as nullopt when
 * opening.
 */
#include "SealedText.h"

#include <sodium.h>

namespace {

constexpr std::size_t NonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t TagSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;

// CryptoReady comes first, so libsodium is initialised before a nonce is drawn or a cipher runs.
bool IsSealingKey(const SecretBytes& key)
{
    return CryptoReady() && key.Size() == SealKeySize;
}

const unsigned char* Bytes(const QByteArray& data)
{
    return reinterpret_cast<const unsigned char*>(data.constData());
}

QByteArray Seal(const unsigned char* data, std::size_t size, const SecretBytes& key, const QByteArray& place)
{
    if (!IsSealingKey(key))
        return {};
    // Room for all three parts: a 10-byte password takes 24 + 10 + 16 = 50 bytes, which become 68
    // base64 characters and 73 with the prefix.
    QByteArray sealed(qsizetype(NonceSize + size + TagSize), Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
    // A fresh random nonce for each call, so sealing the same text twice gives different values;
    // compare passwords by opening them.
    randombytes_buf(nonce, NonceSize);
    unsigned long long written = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(nonce + NonceSize, &written, data, size,
                                               place.isEmpty() ? nullptr : Bytes(place),
                                               std::size_t(place.size()), nullptr, nonce, key.Data());
    return sealed;
}

// Decrypts into `plain`, which has room for the plain text (sealed size less nonce and tag).
bool OpenInto(const QByteArray& sealed, const SecretBytes& key, const QByteArray& place, unsigned char* plain)
{
    // Callers must ask CanOpen first: with fewer than 24 bytes the unsigned subtraction below
    // would wrap round to a huge length.
    const auto* nonce = Bytes(sealed);
    unsigned long long read = 0;
    return crypto_aead_xchacha20poly1305_ietf_decrypt(
               plain, &read, nullptr, nonce + NonceSize, std::size_t(sealed.size()) - NonceSize,
               place.isEmpty() ? nullptr : Bytes(place), std::size_t(place.size()), nonce, key.Data()) == 0;
}

bool CanOpen(const QByteArray& sealed, const SecretBytes& key)
{
    // Exactly 40 bytes is allowed: that is a sealed empty text.
    return IsSealingKey(key) && std::size_t(sealed.size()) >= NonceSize + TagSize;
}

QString SealTextAs(const QString& prefix, const QString& plain, const SecretBytes& key,
                   const QByteArray& place)
{
    QByteArray text = plain.toUtf8();
    const QByteArray sealed = Seal(Bytes(text), std::size_t(text.size()), key, place);
    // Wiped before the result is looked at, so a refused key leaves no UTF-8 copy behind either.
    Wipe(text);
    if (sealed.isEmpty())
        return {};
    return prefix + QString::fromLatin1(sealed.toBase64());
}

std::optional<QString> OpenTextAs(const QString& prefix, const QString& sealed, const SecretBytes& key,
                                  const QByteArray& place)
{
    if (!sealed.startsWith(prefix))
        return std::nullopt;
    // toLatin1 turns characters outside Latin-1 into '?', which is not base64, so the decoding
    // stops on them instead of skipping them.
    const auto decoded = QByteArray::fromBase64Encoding(sealed.mid(prefix.size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || !CanOpen(*decoded, key))
        return std::nullopt;
    // An ordinary buffer, wiped after use: a locked page per password would cost a system call
    // pair each, and the text goes on into a QString anyway.
    QByteArray plain(decoded.decoded.size() - qsizetype(NonceSize + TagSize) + 1, '\0');
    std::optional<QString> text;
    // The last byte of the buffer is spare and stays out of the text: 50 sealed bytes give a
    // buffer of 11 and a text of 10.
    if (OpenInto(*decoded, key, place, reinterpret_cast<unsigned char*>(plain.data())))
        text = QString::fromUtf8(plain.constData(), plain.size() - 1);
    Wipe(plain);
    return text;
}

} // namespace

bool IsSealedText(const QString& stored)
{
    // Looks at the prefix alone; whether the rest decodes and is authentic shows when it is
    // opened.
    return stored.startsWith(SealedPrefix) || stored.startsWith(BoundPrefix);
}

bool IsBoundText(const QString& stored)
{
    return stored.startsWith(BoundPrefix);
}

QByteArray SealBytes(const unsigned char* data, std::size_t size, const SecretBytes& key)
{
    return Seal(data, size, key, {});
}

std::optional<SecretBytes> OpenSealedBytes(const QByteArray& sealed, const SecretBytes& key)
{
    if (!CanOpen(sealed, key))
        return std::nullopt;
    // A wrapped 32-byte key arrives as 72 bytes: 72 - 24 - 16 = 32.
    SecretBytes plain(std::size_t(sealed.size()) - NonceSize - TagSize);
    // An empty plain text still needs somewhere to point.
    unsigned char none = 0;
    if (!OpenInto(sealed, key, {}, plain.IsEmpty() ? &none : plain.Data()))
        return std::nullopt;
    return plain;
}

QString SealText(const QString& plain, const SecretBytes& key)
{
    return SealTextAs(SealedPrefix, plain, key, {});
}

QString SealBoundText(const QString& plain, const SecretBytes& key, const QByteArray& place)
{
    // Without a place the value would carry the bound prefix and yet be bound to nothing, so it is
    // refused.
    return place.isEmpty() ? QString() : SealTextAs(BoundPrefix, plain, key, place);
}

std::optional<QString> OpenSealedText(const QString& sealed, const SecretBytes& key)
{
    return OpenTextAs(SealedPrefix, sealed, key, {});
}

std::optional<QString> OpenBoundText(const QString& sealed, const SecretBytes& key, const QByteArray& place)
{
    if (place.isEmpty())
        return std::nullopt;
    return OpenTextAs(BoundPrefix, sealed, key, place);
}
