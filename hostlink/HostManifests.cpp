/*
 * Builds the native messaging manifests that tell Chromium and Firefox where the host program is
 * and which extension may start it, and writes them under the user's home. Both share one layout
 * and differ only in how the extension is named.
 */
#include "HostManifests.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace HostManifests {

namespace {

QByteArray Manifest(const QString& hostPath, const QString& allowedKey, const QString& allowed)
{
    return QJsonDocument(
               QJsonObject{{QStringLiteral("name"), HostName},
                           {QStringLiteral("description"), QStringLiteral("qavex 浏览器扩展的连接程序")},
                           {QStringLiteral("path"), hostPath},
                           {QStringLiteral("type"), QStringLiteral("stdio")},
                           {allowedKey, QJsonArray{allowed}}})
        .toJson();
}

// QSaveFile writes to a temporary file and puts it in place at commit, so a failed write leaves an
// earlier manifest intact. The directory is made first because open needs it.
bool Write(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) &&
           file.write(bytes) == bytes.size() && file.commit();
}

} // namespace

QByteArray Chromium(const QString& hostPath)
{
    return Manifest(hostPath, QStringLiteral("allowed_origins"),
                    QStringLiteral("chrome-extension://%1/").arg(ChromiumExtensionId));
}

QByteArray Firefox(const QString& hostPath)
{
    return Manifest(hostPath, QStringLiteral("allowed_extensions"), FirefoxExtensionId);
}

Written InstallForUser(const QString& hostPath, const QString& home)
{
    Written written;
    // Browsers look a host up by this file name, so it is built from the same HostName as the
    // manifest's name field.
    const QString name = HostName + QStringLiteral(".json");
    const std::pair<QString, QByteArray> manifests[] = {
        {home + QStringLiteral("/.config/chromium/NativeMessagingHosts/") + name, Chromium(hostPath)},
        {home + QStringLiteral("/.mozilla/native-messaging-hosts/") + name, Firefox(hostPath)},
    };
    for (const auto& [path, bytes] : manifests) {
        // Stops at the first failure without undoing earlier files: if Firefox's fails, files
        // still lists Chromium's.
        if (!Write(path, bytes)) {
            written.failed = path;
            break;
        }
        written.files.append(path);
    }
    return written;
}

} // namespace HostManifests
