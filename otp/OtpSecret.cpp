#include "OtpSecret.h"

#include <QUrl>
#include <QUrlQuery>

#include <liboath/oath.h>

#include <cstdlib>
#include <cstring>

namespace {

// Zeroes a buffer of ours that held key material; a buffer shared with another copy is that
// copy's to zero.
void Zero(QByteArray& bytes)
{
    if (!bytes.isEmpty() && bytes.isDetached())
        explicit_bzero(bytes.data(), std::size_t(bytes.size()));
    bytes.clear();
}

// Authenticator apps show the key in groups, in either case; liboath takes capitals only.
std::optional<QByteArray> DecodeBase32(QString text)
{
    text.remove(u' ');
    text.remove(u'-');
    QByteArray upper = text.toUpper().toLatin1();
    if (upper.isEmpty() || upper.size() != text.size()) {
        Zero(upper);
        return std::nullopt;
    }
    static const bool ready = oath_init() == OATH_OK;
    if (!ready)
        return std::nullopt;
    char* decoded = nullptr;
    size_t size = 0;
    const bool read = oath_base32_decode(upper.constData(), size_t(upper.size()), &decoded, &size) == OATH_OK;
    Zero(upper);
    if (!read)
        return std::nullopt;
    QByteArray key(decoded, qsizetype(size));
    // liboath's buffer is freed as it is: the key is zeroed in it first.
    explicit_bzero(decoded, size);
    std::free(decoded);
    if (key.isEmpty())
        return std::nullopt;
    return key;
}

} // namespace

OtpSecret::~OtpSecret()
{
    Zero(key);
}

namespace {

std::optional<OtpSecret> Fail(OtpSecret::Problem why, OtpSecret::Problem* problem)
{
    if (problem)
        *problem = why;
    return std::nullopt;
}

} // namespace

std::optional<OtpSecret> OtpSecret::Parse(const QString& given, Problem* problem)
{
    if (problem)
        *problem = Problem::None;
    const QString text = given.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    OtpSecret secret;
    if (!text.contains(u':')) {
        const std::optional<QByteArray> key = DecodeBase32(text);
        if (!key)
            return Fail(Problem::BadBase32, problem);
        secret.key = *key;
        return secret;
    }
    // Some sites' QR codes carry the label's spaces as they are; the rest of the address is strict.
    const QUrl address(QString(text).replace(u' ', QStringLiteral("%20")), QUrl::StrictMode);
    if (!address.isValid() || address.scheme().compare(QStringLiteral("otpauth"), Qt::CaseInsensitive) != 0 ||
        address.host().compare(QStringLiteral("totp"), Qt::CaseInsensitive) != 0)
        return Fail(Problem::NotTotp, problem);
    const QUrlQuery query(address);
    const std::optional<QByteArray> key =
        DecodeBase32(query.queryItemValue(QStringLiteral("secret"), QUrl::FullyDecoded));
    if (!key)
        return Fail(Problem::BadBase32, problem);
    secret.key = *key;
    if (query.hasQueryItem(QStringLiteral("algorithm"))) {
        const QString algorithm = query.queryItemValue(QStringLiteral("algorithm")).toUpper();
        if (algorithm == QStringLiteral("SHA256"))
            secret.algorithm = Algorithm::Sha256;
        else if (algorithm == QStringLiteral("SHA512"))
            secret.algorithm = Algorithm::Sha512;
        else if (algorithm != QStringLiteral("SHA1"))
            return Fail(Problem::BadAlgorithm, problem);
    }
    bool ok = true;
    if (query.hasQueryItem(QStringLiteral("digits"))) {
        secret.digits = query.queryItemValue(QStringLiteral("digits")).toInt(&ok);
        if (!ok || secret.digits < 6 || secret.digits > 8)
            return Fail(Problem::BadDigits, problem);
    }
    if (query.hasQueryItem(QStringLiteral("period"))) {
        secret.period = query.queryItemValue(QStringLiteral("period")).toInt(&ok);
        if (!ok || secret.period < 1 || secret.period > 3600)
            return Fail(Problem::BadPeriod, problem);
    }
    return secret;
}
