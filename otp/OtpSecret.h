#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// An authenticator secret: the key and how codes are made from it. Given as an otpauth://totp/…
// address (the text of a site's QR code) or as the Base32 key alone.
struct OtpSecret {
    enum class Algorithm { Sha1, Sha256, Sha512 };
    enum class Problem {
        None,
        NotTotp,      // an address that is not otpauth://totp (hotp counts here too)
        BadBase32,    // the key is missing or not Base32
        BadAlgorithm, // neither SHA1, SHA256 nor SHA512
        BadDigits,    // not 6 to 8
        BadPeriod,    // not a whole number of seconds from 1 to an hour
    };

    OtpSecret() = default;
    // The key is zeroed by the last copy to go.
    ~OtpSecret();
    OtpSecret(const OtpSecret&) = default;
    OtpSecret(OtpSecret&&) = default;
    OtpSecret& operator=(const OtpSecret&) = default;
    OtpSecret& operator=(OtpSecret&&) = default;

    QByteArray key;
    Algorithm algorithm = Algorithm::Sha1;
    int digits = 6;
    int period = 30;

    // nullopt for an empty text too (with Problem::None): a bookmark without a secret.
    static std::optional<OtpSecret> Parse(const QString& text, Problem* problem = nullptr);
};
