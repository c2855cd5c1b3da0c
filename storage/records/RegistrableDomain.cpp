#include "RegistrableDomain.h"

#include <QUrl>

#include <algorithm>

#include <libpsl.h>

namespace {

// The newer of the list built into libpsl and the one the system keeps up to date.
const psl_ctx_t* SuffixList()
{
    static const psl_ctx_t* list = [] {
        const psl_ctx_t* latest = psl_latest(nullptr);
        return latest ? latest : psl_builtin();
    }();
    return list;
}

// An IP address stands for itself: the suffix list would cut it as if it were a name.
bool IsIpAddress(const QString& name)
{
    if (name.contains(u':'))
        return true;
    return !name.isEmpty() &&
           std::all_of(name.begin(), name.end(), [](QChar c) { return c.isDigit() || c == u'.'; });
}

} // namespace

QString RegistrableDomain(const QString& host)
{
    QString name = host.toLower();
    if (name.endsWith(u'.'))
        name.chop(1);
    if (name.isEmpty() || IsIpAddress(name) || name.startsWith(u'['))
        return name;
    const QByteArray ascii = QUrl::toAce(name);
    if (ascii.isEmpty() || !SuffixList())
        return name;
    const char* domain = psl_registrable_domain(SuffixList(), ascii.constData());
    return domain ? QUrl::fromAce(QByteArray(domain)) : name;
}

QString SiteOfAddress(const QString& address)
{
    // As the browser window reads what the user typed, so the site is the one that is opened.
    const QUrl url = QUrl::fromUserInput(address.trimmed());
    if (url.isLocalFile())
        return QStringLiteral("file:") + url.path(QUrl::FullyEncoded);
    const QString host = url.host(QUrl::FullyEncoded);
    if (host.isEmpty())
        return address.trimmed();
    return RegistrableDomain(QUrl::fromAce(host.toLatin1()));
}
