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
bool IsIpAddress(QStringView name)
{
    if (name.contains(u':'))
        return true;
    return !name.isEmpty() &&
           std::all_of(name.begin(), name.end(), [](QChar c) { return c.isDigit() || c == u'.'; });
}

// A plain name of ASCII letters, digits and hyphens in labels the way IDNA leaves them unchanged:
// no label empty, over 63 characters or at a hyphen, not an address; punycode only when `ace`.
bool IsPlainName(QStringView name, bool ace = false)
{
    if (name.isEmpty() || name.size() > 253 ||
        (!ace && name.contains(QLatin1String("xn--"), Qt::CaseInsensitive)) || IsIpAddress(name))
        return false;
    qsizetype labelStart = 0;
    for (qsizetype i = 0; i <= name.size(); ++i) {
        if (i < name.size() && name[i] != u'.') {
            const char16_t c = name[i].unicode();
            if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                  c == u'-'))
                return false;
            continue;
        }
        const qsizetype length = i - labelStart;
        if (length < 1 || length > 63 || name[labelStart] == u'-' || name[i - 1] == u'-')
            return false;
        labelStart = i + 1;
    }
    return true;
}

// The registrable domain of a plain name, as the general way below finds it, without its IDNA
// round trips: an import or a first opening asks it of every row.
QString PlainRegistrableDomain(const QString& name)
{
    const QByteArray ascii = name.toLatin1().toLower();
    const char* domain = SuffixList() ? psl_registrable_domain(SuffixList(), ascii.constData()) : nullptr;
    return QString::fromLatin1(domain ? QByteArray(domain) : ascii);
}

// A name in letters without case (Chinese, say) among ASCII ones: IDNA maps nothing in it but the
// letters themselves, so its ACE form is the one the browser's reading of the address gives.
bool IsCaselessName(QStringView name)
{
    bool wide = false;
    for (const QChar c : name) {
        if (c.unicode() < 0x80)
            continue;
        if (c.isSurrogate() || c.category() != QChar::Letter_Other)
            return false;
        wide = true;
    }
    return wide;
}

// The host of an http(s) address whose host is a plain or caseless name, with at most a port after
// it; empty for anything else (user names, addresses, escapes), which goes the general way.
QStringView WebHost(QStringView address)
{
    qsizetype start = 0;
    if (address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        start = 8;
    else if (address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive))
        start = 7;
    else
        return {};
    qsizetype end = start;
    while (end < address.size() && address[end] != u'/' && address[end] != u'?' && address[end] != u'#')
        ++end;
    QStringView authority = address.mid(start, end - start);
    if (const qsizetype colon = authority.indexOf(u':'); colon >= 0) {
        const QStringView port = authority.mid(colon + 1);
        bool number = false;
        const uint value = port.toUInt(&number);
        if (port.isEmpty() || port.size() > 5 || !number || value > 65535 ||
            !std::all_of(port.begin(), port.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return {};
        authority = authority.left(colon);
    }
    return IsPlainName(authority) || IsCaselessName(authority) ? authority : QStringView();
}

// The site of a host WebHost found; empty when the general way must decide.
QString SiteOfWebHost(QStringView host)
{
    if (IsPlainName(host))
        return PlainRegistrableDomain(host.toString());
    // One IDNA conversion each way rather than the general way's four.
    const QByteArray ace = QUrl::toAce(host.toString());
    if (ace.isEmpty() || !IsPlainName(QString::fromLatin1(ace), true))
        return {};
    const QString domain = PlainRegistrableDomain(QString::fromLatin1(ace));
    return domain.contains(QLatin1String("xn--")) ? QUrl::fromAce(domain.toLatin1()) : domain;
}

} // namespace

QString RegistrableDomain(const QString& host)
{
    if (IsPlainName(host))
        return PlainRegistrableDomain(host);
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
    if (const QStringView host = WebHost(QStringView(address).trimmed()); !host.isEmpty()) {
        if (QString site = SiteOfWebHost(host); !site.isEmpty())
            return site;
    }
    // As the browser window reads what the user typed, so the site is the one that is opened.
    const QUrl url = QUrl::fromUserInput(address.trimmed());
    if (url.isLocalFile())
        return QStringLiteral("file:") + url.path(QUrl::FullyEncoded);
    const QString host = url.host(QUrl::FullyEncoded);
    if (host.isEmpty())
        return address.trimmed();
    return RegistrableDomain(QUrl::fromAce(host.toLatin1()));
}
