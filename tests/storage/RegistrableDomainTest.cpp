/*
 * Checks SiteOfAddress against a table of addresses and the exact text expected for each. The rows
 * cover what can stand around a host (scheme, user, port, path, spaces), how much of the host
 * makes up the site, the spellings of international names, and addresses that have no host or an
 * invalid one. QtTest feeds each row of siteOfAddress_data to siteOfAddress. As sites are compared
 * as text, a change in letter case or in the form of a name is a change of site.
 */
#include "RegistrableDomain.h"

#include <QTest>

// The site of a stored address is what seals are bound to and what a site's logins are found by:
// the quick way for plain web addresses must give what the browser's reading of the address gives.
class RegistrableDomainTest : public QObject {
    Q_OBJECT
private slots:
    // Most rows are named after their address, so a failure shows at once which one broke.
    void siteOfAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("site");
        QTest::newRow("https://mail.example.cn/login")
            << QStringLiteral("https://mail.example.cn/login") << QStringLiteral("example.cn");
        // Letter case, port, path, query and fragment drop out. com.cn is a public suffix, so one
        // more label belongs to the site: example.com.cn, not com.cn.
        QTest::newRow("HTTPS://Mail.Example.COM.cn:8443/x?y#z")
            << QStringLiteral("HTTPS://Mail.Example.COM.cn:8443/x?y#z") << QStringLiteral("example.com.cn");
        QTest::newRow("http://bbs.example.cn:8080/")
            << QStringLiteral("http://bbs.example.cn:8080/") << QStringLiteral("example.cn");
        // What stands before the @ is a user and password; the host begins after it.
        QTest::newRow("https://user:pw@a.b.example.cn/")
            << QStringLiteral("https://user:pw@a.b.example.cn/") << QStringLiteral("example.cn");
        // github.io is on the public suffix list, so each name under it is a site of its own. The
        // next row is the suffix itself, which has no label in front to add and stays whole.
        QTest::newRow("https://a.github.io/")
            << QStringLiteral("https://a.github.io/") << QStringLiteral("a.github.io");
        QTest::newRow("https://github.io/")
            << QStringLiteral("https://github.io/") << QStringLiteral("github.io");
        // Addresses typed without a scheme are read as web addresses.
        QTest::newRow("www.baidu.com") << QStringLiteral("www.baidu.com") << QStringLiteral("baidu.com");
        QTest::newRow("baidu.com/path") << QStringLiteral("baidu.com/path") << QStringLiteral("baidu.com");
        // By syntax alone this could be a scheme named localhost followed by 8080; it has to be
        // read as host and port.
        QTest::newRow("localhost:8080") << QStringLiteral("localhost:8080") << QStringLiteral("localhost");
        QTest::newRow("http://localhost/")
            << QStringLiteral("http://localhost/") << QStringLiteral("localhost");
        // A numeric address is kept whole; cutting it by labels like a name would leave 0.1.
        QTest::newRow("http://127.0.0.1:8080/x")
            << QStringLiteral("http://127.0.0.1:8080/x") << QStringLiteral("127.0.0.1");
        QTest::newRow("https://[::1]:443/") << QStringLiteral("https://[::1]:443/") << QStringLiteral("");
        QTest::newRow("https://192.168.1.1/")
            << QStringLiteral("https://192.168.1.1/") << QStringLiteral("192.168.1.1");
        // The dot that ends a fully written name is not part of the site, so both spellings give
        // one site.
        QTest::newRow("https://example.com./")
            << QStringLiteral("https://example.com./") << QStringLiteral("example.com");
        // An empty label makes the host invalid, and the scheme alone is expected. The same holds
        // for a label that starts with a hyphen, a port that is no number, and a label that is too
        // long.
        QTest::newRow("https://a..b.com/") << QStringLiteral("https://a..b.com/") << QStringLiteral("https");
        QTest::newRow("https://-a.example.com/")
            << QStringLiteral("https://-a.example.com/") << QStringLiteral("https");
        QTest::newRow("https://中文.中国/")
            << QStringLiteral("https://中文.中国/") << QStringLiteral("中文.中国");
        // Encoded labels come out as the characters they stand for, so the encoded and the
        // readable spelling give the same text.
        QTest::newRow("https://xn--fiqs8s.xn--fiqz9s/")
            << QStringLiteral("https://xn--fiqs8s.xn--fiqz9s/") << QStringLiteral("中国.中國");
        // A local file has no host, so its full path is the site; the next row, a bare path, must
        // give the same text.
        QTest::newRow("file:///home/u/a.html")
            << QStringLiteral("file:///home/u/a.html") << QStringLiteral("file:/home/u/a.html");
        QTest::newRow("/home/u/a.html")
            << QStringLiteral("/home/u/a.html") << QStringLiteral("file:/home/u/a.html");
        // With neither host nor path to a file, the address stands for itself.
        QTest::newRow("mailto:a@b.cn") << QStringLiteral("mailto:a@b.cn") << QStringLiteral("mailto:a@b.cn");
        QTest::newRow("about:blank") << QStringLiteral("about:blank") << QStringLiteral("about:blank");
        QTest::newRow("not a url") << QStringLiteral("not a url") << QStringLiteral("not a url");
        QTest::newRow("https://EXAMPLE.co.uk")
            << QStringLiteral("https://EXAMPLE.co.uk") << QStringLiteral("example.co.uk");
        QTest::newRow("https://a_b.example.com/")
            << QStringLiteral("https://a_b.example.com/") << QStringLiteral("example.com");
        QTest::newRow("https://x.blogspot.com/")
            << QStringLiteral("https://x.blogspot.com/") << QStringLiteral("x.blogspot.com");
        // Stored addresses may have spaces around them, which must not change the site.
        QTest::newRow("https://pad.example.cn/")
            << QStringLiteral("  https://pad.example.cn/  ") << QStringLiteral("example.cn");
        // %65 is the letter e, so the host reads example.com once decoded.
        QTest::newRow("https://%65xample.com/")
            << QStringLiteral("https://%65xample.com/") << QStringLiteral("example.com");
        // The host may end at a question mark, or in the next row a hash sign, without a slash
        // before it.
        QTest::newRow("http://example.com?x=1")
            << QStringLiteral("http://example.com?x=1") << QStringLiteral("example.com");
        QTest::newRow("http://example.com#f")
            << QStringLiteral("http://example.com#f") << QStringLiteral("example.com");
        QTest::newRow("https://s1.example.cn")
            << QStringLiteral("https://s1.example.cn") << QStringLiteral("example.cn");
        QTest::newRow("https://example.com:abc/")
            << QStringLiteral("https://example.com:abc/") << QStringLiteral("https");
        QTest::newRow("ftp://files.example.org/")
            << QStringLiteral("ftp://files.example.org/") << QStringLiteral("example.org");
        QTest::newRow("https://a.b.c.d.example.com.cn/")
            << QStringLiteral("https://a.b.c.d.example.com.cn/") << QStringLiteral("example.com.cn");
        QTest::newRow("https://www.例子1.中国/登录")
            << QStringLiteral("https://www.例子1.中国/登录") << QStringLiteral("例子1.中国");
        QTest::newRow("https://例子.com/")
            << QStringLiteral("https://例子.com/") << QStringLiteral("例子.com");
        QTest::newRow("https://Www.例子.COM:8080/x")
            << QStringLiteral("https://Www.例子.COM:8080/x") << QStringLiteral("例子.com");
        // The ideographic full stop separates labels like a dot and comes out as a dot.
        QTest::newRow("https://例子。中国/")
            << QStringLiteral("https://例子。中国/") << QStringLiteral("例子.中国");
        // Full-width letters are folded to the plain ones, in lower case.
        QTest::newRow("https://ＥＸＡＭＰＬＥ.com/")
            << QStringLiteral("https://ＥＸＡＭＰＬＥ.com/") << QStringLiteral("example.com");
        QTest::newRow("https://mail.例子.com.cn/")
            << QStringLiteral("https://mail.例子.com.cn/") << QStringLiteral("例子.com.cn");
        QTest::newRow("https://例子.github.io/")
            << QStringLiteral("https://例子.github.io/") << QStringLiteral("例子.github.io");
        QTest::newRow("https://a.例子.github.io/")
            << QStringLiteral("https://a.例子.github.io/") << QStringLiteral("例子.github.io");
        QTest::newRow("https://豈.com/") << QStringLiteral("https://豈.com/") << QStringLiteral("豈.com");
        // The hyphen at the end of the label keeps this name in its encoded form, where the other
        // Chinese names come out readable.
        QTest::newRow("https://例子-.com/")
            << QStringLiteral("https://例子-.com/") << QStringLiteral("xn----kb7ap09a.com");
        // The middle character lies outside the basic plane and takes two UTF-16 units in a
        // QString, so code going unit by unit would split it.
        QTest::newRow("https://例𠀀子.cn/")
            << QStringLiteral("https://例𠀀子.cn/") << QStringLiteral("例𠀀子.cn");
        QTest::newRow("https://ÄÖ.de/") << QStringLiteral("https://ÄÖ.de/") << QStringLiteral("äö.de");
        QTest::newRow("https://例子.cn./")
            << QStringLiteral("https://例子.cn./") << QStringLiteral("例子.cn");
        QTest::newRow("https://xn--fsqu00a.xn--fiqs8s/")
            << QStringLiteral("https://xn--fsqu00a.xn--fiqs8s/") << QStringLiteral("例子.中国");
        QTest::newRow("http://例子.香港/")
            << QStringLiteral("http://例子.香港/") << QStringLiteral("例子.香港");
        // A label may have at most 63 characters; this one has 70.
        QTest::newRow("label over 63")
            << QStringLiteral("https://%1.example.com/").arg(QString(70, u'a')) << QStringLiteral("https");
    }

    void siteOfAddress()
    {
        QFETCH(QString, address);
        QFETCH(QString, site);
        // Compares the exact text, so case and form count as well as the choice of labels.
        QCOMPARE(SiteOfAddress(address), site);
    }
};

QTEST_GUILESS_MAIN(RegistrableDomainTest)
#include "RegistrableDomainTest.moc"
