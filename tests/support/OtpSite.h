#pragma once

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The authenticator's other side in tests: Debian's pyotp, under the system's own python3.
namespace PyOtp {

inline const QString Python = QStringLiteral("/usr/bin/python3");

// Empty when pyotp is there; else what is missing.
inline QString Missing()
{
    QProcess python;
    python.start(Python, {QStringLiteral("-c"), QStringLiteral("import pyotp")});
    if (!python.waitForFinished(20000) || python.exitStatus() != QProcess::NormalExit ||
        python.exitCode() != 0)
        return QStringLiteral("pyotp under /usr/bin/python3 (Debian package python3-pyotp)");
    return {};
}

// Whether pyotp takes `code` as the current one for the Base32 `secret`.
inline bool Accepts(const QString& secret, const QString& code)
{
    QProcess python;
    python.start(Python, {QStringLiteral("-c"),
                          QStringLiteral(
                              "import pyotp, sys; sys.exit(0 if pyotp.TOTP(sys.argv[1]).verify(sys.argv[2]) "
                              "else 1)"),
                          secret, code});
    return python.waitForFinished(20000) && python.exitStatus() == QProcess::NormalExit &&
           python.exitCode() == 0;
}

} // namespace PyOtp

// A site that asks for the code after the password (tests/browser/tools/otp_site.py), verifying it
// with pyotp and noting every code it received.
class OtpSite {
public:
    // `slowMs`: every answer held that long.
    OtpSite(const QString& script, const QString& secret, const QString& page, int slowMs = 0)
    {
        m_site.start(PyOtp::Python,
                     {script, QStringLiteral("--secret"), secret, QStringLiteral("--page"), page,
                      QStringLiteral("--log"), m_dir.filePath(QStringLiteral("codes.log")),
                      QStringLiteral("--slow"), QString::number(slowMs)});
        if (m_site.waitForReadyRead(20000))
            m_port = m_site.readLine().trimmed().toInt();
    }
    ~OtpSite()
    {
        m_site.kill();
        m_site.waitForFinished();
    }
    OtpSite(const OtpSite&) = delete;
    OtpSite& operator=(const OtpSite&) = delete;

    bool Started() const { return m_port > 0; }
    QString Address(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
    }
    // "<code> accepted" or "<code> refused", in the order they came.
    QStringList Received() const
    {
        QFile log(m_dir.filePath(QStringLiteral("codes.log")));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir m_dir;
    QProcess m_site;
    int m_port = 0;
};
