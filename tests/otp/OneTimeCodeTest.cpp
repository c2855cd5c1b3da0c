/*
 * Checks the path from an authenticator secret, as text or as a QR picture, to the code shown at a
 * given moment. Text goes through OtpSecret::Parse, which gives a secret or names the problem, and
 * a parsed secret goes with a time in seconds to OneTimeCode. Times are fixed numbers, so results
 * don't depend on the clock. The picture case stops at the text read from the image and does not
 * parse it.
 */
#include "OneTimeCode.h"
#include "OtpSecret.h"
#include "QrCodeReader.h"
#include "Requirement.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Lets the enum be a column of the test data, which Qt keeps in its meta-type system.
Q_DECLARE_METATYPE(OtpSecret::Problem)

namespace {

// The keys of the reference vectors, ASCII "1234567890…" of 20, 32 and 64 bytes, in Base32.
const QString Sha1Key = QStringLiteral("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ");
// 32 bytes are 256 bits, which take 52 Base32 characters of 5 bits; four "=" fill the last group
// of eight.
const QString Sha256Key = QStringLiteral("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZA====");
// 64 bytes take 103 characters, and one "=" makes it 104.
const QString Sha512Key = QStringLiteral(
    "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ"
    "GEZDGNA=");

} // namespace

class OneTimeCodeTest : public QObject {
    Q_OBJECT
private slots:
    // The reference vectors of TOTP, read through the address a QR code would carry.
    void referenceVectors_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<qint64>("time");
        QTest::addColumn<QString>("code");
        const struct {
            const char* algorithm;
            QString key;
            const char* codes[6];
        } vectors[] = {
            {"SHA1", Sha1Key, {"94287082", "07081804", "14050471", "89005924", "69279037", "65353130"}},
            {"SHA256", Sha256Key, {"46119246", "68084774", "67062674", "91819424", "90698825", "77737706"}},
            {"SHA512", Sha512Key, {"90693936", "25091201", "99943326", "93441116", "38618901", "47863826"}},
        };
        // The order matches codes[] above, entry by entry. 1111111109 and 1111111111 lie two
        // seconds apart but on either side of a step, which begins at 1111111110 = 37037037 × 30,
        // so their codes differ. The last time no longer fits in 32 bits.
        const qint64 times[] = {59, 1111111109, 1111111111, 1234567890, 2000000000, 20000000000};
        for (const auto& vector : vectors) {
            // Without the padding, the two longer keys reach the parser at lengths that are no
            // multiple of eight.
            const QString address =
                QStringLiteral("otpauth://totp/Example:alice?secret=%1&algorithm=%2&digits=8&period=30")
                    .arg(QString(vector.key).remove(u'='), QLatin1String(vector.algorithm));
            for (int i = 0; i < 6; ++i)
                QTest::addRow("%s at %lld", vector.algorithm, times[i])
                    << address << times[i] << QString::fromLatin1(vector.codes[i]);
        }
    }
    void referenceVectors()
    {
        QFETCH(QString, address);
        QFETCH(qint64, time);
        QFETCH(QString, code);
        const std::optional<OtpSecret> secret = OtpSecret::Parse(address);
        QVERIFY(secret);
        // Compared as text, so the leading zero of a code such as 07081804 counts.
        QCOMPARE(OneTimeCode::At(*secret, time), code);
    }

    void secretsAsGiven_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<OtpSecret::Problem>("problem");
        QTest::addColumn<int>("digits");
        QTest::addColumn<int>("period");
        using P = OtpSecret::Problem;
        QTest::newRow("Base32 alone") << Sha1Key << P::None << 6 << 30;
        // The same 20 key bytes must come out as from the plain form above.
        QTest::newRow("in groups, small letters")
            << QStringLiteral(" gezd gnbv gy3t qojq gezd gnbv gy3t qojq ") << P::None << 6 << 30;
        QTest::newRow("address, defaults")
            << QStringLiteral("otpauth://totp/%E7%AB%99:a?secret=%1").arg(Sha1Key) << P::None << 6 << 30;
        QTest::newRow("address with a space in its label, as some sites' QR codes carry it")
            << QStringLiteral("otpauth://totp/My Bank:li wei?secret=%1&issuer=My Bank").arg(Sha1Key)
            << P::None << 6 << 30;
        QTest::newRow("address, 7 digits each minute")
            << QStringLiteral("OTPAUTH://TOTP/x?secret=%1&digits=7&period=60&issuer=x").arg(Sha1Key)
            << P::None << 7 << 60;
        // The zeros in the refused rows are fillers: the test returns before it looks at digits or
        // period.
        QTest::newRow("not Base32") << QStringLiteral("密码123") << P::BadBase32 << 0 << 0;
        // The Base32 alphabet is A to Z and 2 to 7, so a 1 cannot belong to a key.
        QTest::newRow("Base32 with a 1") << QStringLiteral("GEZDGNBVGY3TQOJ1") << P::BadBase32 << 0 << 0;
        // A missing key is reported as a bad one; it has no problem value of its own here.
        QTest::newRow("address without key")
            << QStringLiteral("otpauth://totp/x?issuer=x") << P::BadBase32 << 0 << 0;
        QTest::newRow("counter codes")
            << QStringLiteral("otpauth://hotp/x?secret=%1&counter=1").arg(Sha1Key) << P::NotTotp << 0 << 0;
        QTest::newRow("a web address")
            << QStringLiteral("https://example.com/?secret=%1").arg(Sha1Key) << P::NotTotp << 0 << 0;
        QTest::newRow("MD5") << QStringLiteral("otpauth://totp/x?secret=%1&algorithm=MD5").arg(Sha1Key)
                             << P::BadAlgorithm << 0 << 0;
        // 6, 7 and 8 digits are accepted elsewhere in these tests; 5 and 9 are the nearest lengths
        // outside.
        QTest::newRow("5 digits") << QStringLiteral("otpauth://totp/x?secret=%1&digits=5").arg(Sha1Key)
                                  << P::BadDigits << 0 << 0;
        QTest::newRow("9 digits") << QStringLiteral("otpauth://totp/x?secret=%1&digits=9").arg(Sha1Key)
                                  << P::BadDigits << 0 << 0;
        // TOTP divides the time by the period, so zero must be stopped at parsing.
        QTest::newRow("no period") << QStringLiteral("otpauth://totp/x?secret=%1&period=0").arg(Sha1Key)
                                   << P::BadPeriod << 0 << 0;
    }
    void secretsAsGiven()
    {
        QFETCH(QString, text);
        QFETCH(OtpSecret::Problem, problem);
        QFETCH(int, digits);
        QFETCH(int, period);
        OtpSecret::Problem found = OtpSecret::Problem::None;
        const std::optional<OtpSecret> secret = OtpSecret::Parse(text, &found);
        QCOMPARE(found, problem);
        QCOMPARE(secret.has_value(), problem == OtpSecret::Problem::None);
        if (!secret)
            return;
        // The accepted rows share one key, so a single expected value serves them.
        QCOMPARE(secret->key, QByteArrayLiteral("12345678901234567890"));
        QCOMPARE(secret->digits, digits);
        QCOMPARE(secret->period, period);
        const QString code = OneTimeCode::At(*secret, 1111111109);
        QCOMPARE(code.size(), digits);
        // 1111111109 leaves 29 over for a period of 30 and for one of 60, so 1 and 31 seconds are
        // left. On an exact multiple the formula gives the whole period, not 0.
        QCOMPARE(OneTimeCode::SecondsLeft(*secret, 1111111109), period - int(1111111109 % period));
    }

    void emptyTextIsNoSecret()
    {
        // Starts at another value, so the test passes only if Parse itself sets None: an empty
        // field is no secret, but no mistake either.
        OtpSecret::Problem found = OtpSecret::Problem::BadDigits;
        QVERIFY(!OtpSecret::Parse(QStringLiteral("  "), &found));
        QCOMPARE(found, OtpSecret::Problem::None);
    }

    // A picture of a site's set-up page: the QR code qrencode drew, inside a larger picture.
    void qrCodeIsReadFromAPicture()
    {
        const QString qrencode = QStandardPaths::findExecutable(QStringLiteral("qrencode"));
        QAVEX_REQUIRE(!qrencode.isEmpty(), QStringLiteral("qrencode (Debian package qrencode)"));
        QTemporaryDir dir;
        // The label's %91 and %99 look like place markers to arg() too. It replaces the lowest
        // number, %1, and leaves the others as they are.
        const QString address =
            QStringLiteral("otpauth://totp/%E7%BD%91%E7%AB%99:zhang?secret=%1&issuer=站").arg(Sha1Key);
        const QString png = dir.filePath(QStringLiteral("qr.png"));
        QCOMPARE(QProcess::execute(qrencode, {QStringLiteral("-s"), QStringLiteral("4"), QStringLiteral("-o"),
                                              png, address}),
                 0);
        QImage page(600, 400, QImage::Format_RGB32);
        page.fill(QColor(240, 240, 250));
        // The painter is a temporary and ends with this statement, so the page is no longer being
        // painted on when it is read.
        QPainter(&page).drawImage(150, 60, QImage(png));
        QCOMPARE(ReadQrCode(page), std::optional<QString>(address));

        QImage blank(200, 200, QImage::Format_RGB32);
        blank.fill(Qt::white);
        QCOMPARE(ReadQrCode(blank), std::nullopt);
        // A null image has no pixels at all and must give the same answer as a page without a
        // code.
        QCOMPARE(ReadQrCode(QImage()), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(OneTimeCodeTest)
#include "OneTimeCodeTest.moc"
