// The authenticator secret as it comes from outside (a QR picture, a paste): any text is parsed,
// and what parses makes codes at the moments the input names.
#include "OneTimeCode.h"
#include "OtpSecret.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qint64 moment = 0;
    if (size >= sizeof moment) {
        std::memcpy(&moment, data, sizeof moment);
        data += sizeof moment;
        size -= sizeof moment;
    }
    OtpSecret::Problem problem = OtpSecret::Problem::None;
    const std::optional<OtpSecret> secret =
        OtpSecret::Parse(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)), &problem);
    if (secret) {
        // Any moment from 1970 on, the far future too.
        const qint64 at = qint64(quint64(moment) >> 1);
        const QString code = OneTimeCode::At(*secret, at);
        const int left = OneTimeCode::SecondsLeft(*secret, at);
        if ((!code.isEmpty() && code.size() != secret->digits) || left < 1 || left > secret->period)
            __builtin_trap();
    }
    return 0;
}
