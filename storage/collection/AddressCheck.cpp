#include "AddressCheck.h"

#include "CollectionTexts.h"

#include <QRegularExpression>
#include <QUrl>

QString AddressCheck::Problem(const QString& address)
{
    const QString text = address.trimmed();
    // A scheme of letters, then a colon (not a site's name and its port): the browser decides
    // what it opens.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    static const QRegularExpression sitePort(QStringLiteral("^[^/]+:\\d"));
    if (scheme.match(text).hasMatch() && !sitePort.match(text).hasMatch()) {
        const QUrl url(text, QUrl::TolerantMode);
        const bool needsHost =
            url.scheme() == QStringLiteral("http") || url.scheme() == QStringLiteral("https");
        return url.isValid() && (!needsHost || !url.host().isEmpty()) ? QString()
                                                                      : CollectionTexts::AddressNotOpenable;
    }
    // A page on this computer, by its path.
    if (text.startsWith(u'/'))
        return {};
    // A site's name as typed into a browser: what comes before the first / (and a port).
    const QString host = text.section(u'/', 0, 0).section(u':', 0, 0);
    static const QRegularExpression ipAddress(QStringLiteral("^\\d{1,3}(\\.\\d{1,3}){3}$"));
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0 ||
        ipAddress.match(host).hasMatch())
        return {};
    static const QRegularExpression siteName(
        QStringLiteral("^([\\p{L}\\p{N}]([\\p{L}\\p{N}-]*[\\p{L}\\p{N}])?\\.)+[\\p{L}\\p{N}]{2,}\\.?$"));
    return siteName.match(host).hasMatch() ? QString() : CollectionTexts::AddressNotOpenable;
}
