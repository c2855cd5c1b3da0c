/*
 * Makes time-based codes with liboath and counts down to the next one; the moment is passed in, so
 * the caller picks the clock.
 */
#include "OneTimeCode.h"

#include <QDateTime>

#include <liboath/oath.h>

namespace OneTimeCode {

QString At(const OtpSecret& secret, qint64 unixTime)
{
    // Runs once per process, at the first call; if it fails, later calls give an empty text too.
    static const bool ready = oath_init() == OATH_OK;
    if (!ready || secret.key.isEmpty() || secret.period < 1 || unixTime < 0)
        return {};
    const int flags = secret.algorithm == OtpSecret::Algorithm::Sha256   ? OATH_TOTP_HMAC_SHA256
                      : secret.algorithm == OtpSecret::Algorithm::Sha512 ? OATH_TOTP_HMAC_SHA512
                                                                         : 0;
    char code[16] = {};
    if (oath_totp_generate2(secret.key.constData(), size_t(secret.key.size()), time_t(unixTime),
                            unsigned(secret.period), 0, unsigned(secret.digits), flags, code) != OATH_OK)
        return {};
    return QString::fromLatin1(code);
}

int SecondsLeft(const OtpSecret& secret, qint64 unixTime)
{
    // qMax keeps the remainder from dividing by zero. With a period of 30, time 59 leaves 1 second
    // and time 60 a full 30.
    const qint64 period = qMax(1, secret.period);
    return int(period - unixTime % period);
}

qint64 MillisecondsLeft(const OtpSecret& secret, qint64 unixMs)
{
    // Multiplied in 64 bits, as a large period in milliseconds would overflow an int.
    const qint64 period = qMax(1, secret.period) * qint64(1000);
    return period - unixMs % period;
}

qint64 Now()
{
    return QDateTime::currentSecsSinceEpoch();
}

qint64 NowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace OneTimeCode
