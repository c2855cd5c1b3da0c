#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The manifests that let Chromium and Firefox start qavex-browser-host for the qavex extension,
// which they name by its fixed identifiers.
namespace HostManifests {

inline const QString HostName = QStringLiteral("org.qavex.browser_host");
inline const QString ChromiumExtensionId = QStringLiteral("cfnmiiigfhenkjcnnechpeljapjlimkm");
inline const QString FirefoxExtensionId = QStringLiteral("browser-extension@qavex.org");

QByteArray Chromium(const QString& hostPath);
QByteArray Firefox(const QString& hostPath);

struct Written {
    QStringList files;
    QString failed; // the file that could not be written, when one could not
};
// Both, for the user whose home is `home`: where each browser looks for a user's hosts.
Written InstallForUser(const QString& hostPath, const QString& home);

} // namespace HostManifests
