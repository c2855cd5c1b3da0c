#pragma once

#include "OtpSecret.h"

#include <QString>

// The code an authenticator app shows for the secret at a moment (seconds since 1970, UTC).
namespace OneTimeCode {

// Empty when liboath could not make it (a key it refuses).
QString At(const OtpSecret& secret, qint64 unixTime);
// Seconds until the code of `unixTime` is replaced by the next, 1 to the period.
int SecondsLeft(const OtpSecret& secret, qint64 unixTime);
// Milliseconds until the code of `unixMs` (milliseconds since 1970) is replaced by the next.
qint64 MillisecondsLeft(const OtpSecret& secret, qint64 unixMs);
// The system clock's time: it alone decides which code is current.
qint64 Now();
qint64 NowMs();

} // namespace OneTimeCode
