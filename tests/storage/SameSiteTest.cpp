/*
 * Checks two functions on which the choice of a site rests: RegistrableDomain, which reduces a
 * host to the part one owner registers, and IsSameSite, which decides whether a page belongs to
 * the site of a bookmark. Each has a table of rows and a test that QtTest runs once per row. The
 * rows for IsSameSite cover both directions of error: pages of one owner taken for strangers, and
 * strangers taken for one owner.
 */
#include "SameSite.h"

#include <QTest>

class SameSiteTest : public QObject {
    Q_OBJECT

private slots:
    // The order of the two addresses matters: the bookmark comes first, then the page, and
    // swapping them can change the answer.
    void sameSite_data()
    {
        QTest::addColumn<QString>("bookmark");
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("same");
        QTest::newRow("same host") << "https://mail.example.com/login"
                                   << "https://mail.example.com/x?y" << true;
        QTest::newRow("host letter case") << "https://Mail.Example.com/"
                                          << "https://mail.example.com/" << true;
        QTest::newRow("sub-domain of the same site") << "https://example.com/"
                                                     << "https://login.example.com/" << true;
        QTest::newRow("chinese second level") << "http://mail.sina.com.cn/"
                                              << "http://login.sina.com.cn/" << true;
        QTest::newRow("other site under com.cn") << "http://mail.sina.com.cn/"
                                                 << "http://evil.com.cn/" << false;
        // Both hosts end in github.io, but that is a public suffix, so mine and other are
        // different owners.
        QTest::newRow("tenants of a shared suffix") << "https://mine.github.io/"
                                                    << "https://other.github.io/" << false;
        QTest::newRow("blog of another user") << "https://mine.blogspot.com/"
                                              << "https://other.blogspot.com/" << false;
        QTest::newRow("provincial chinese suffix") << "http://mine.sh.cn/"
                                                   << "http://other.sh.cn/" << false;
        QTest::newRow("inside one tenant") << "https://mine.github.io/"
                                           << "https://login.mine.github.io/" << true;
        // The page's host is the suffix itself and does not belong to the tenant.
        QTest::newRow("the shared suffix itself") << "https://mine.github.io/"
                                                  << "https://github.io/" << false;
        QTest::newRow("international name") << "https://例子.中国/"
                                            << "https://登录.例子.中国/" << true;
        // The scheme changes to https while both sides name port 8080, and that still counts as
        // the same site.
        QTest::newRow("http to https on its own port") << "http://example.com:8080/"
                                                       << "https://example.com:8080/" << true;
        QTest::newRow("other site") << "https://example.com/"
                                    << "https://example.org/" << false;
        // Names are read from the right: the page belongs to evil.net, whatever stands in front of
        // it.
        QTest::newRow("look-alike suffix") << "https://example.com/"
                                           << "https://example.com.evil.net/" << false;
        // Same machine and scheme, but another port can be another service.
        QTest::newRow("other port") << "http://127.0.0.1:8080/"
                                    << "http://127.0.0.1:8081/" << false;
        // Going from http to https is accepted; the next row, the way back to an unencrypted page,
        // is not.
        QTest::newRow("http to https") << "http://example.com/"
                                       << "https://example.com/" << true;
        QTest::newRow("https to http") << "https://example.com/"
                                       << "http://example.com/" << false;
        QTest::newRow("other address") << "http://127.0.0.1/"
                                       << "http://127.0.0.2/" << false;
        // The fragment only names a place within the file, so it does not count; another path
        // does.
        QTest::newRow("same local file") << "file:///tmp/a.html"
                                         << "file:///tmp/a.html#top" << true;
        QTest::newRow("other local file") << "file:///tmp/a.html"
                                          << "file:///tmp/b.html" << false;
        QTest::newRow("web to file") << "http://example.com/"
                                     << "file:///tmp/a.html" << false;
    }

    void registrableDomain_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("domain");
        QTest::newRow("chinese second level") << "mail.sina.com.cn"
                                              << "sina.com.cn";
        QTest::newRow("private suffix") << "a.mine.github.io"
                                        << "mine.github.io";
        // With no label in front of the suffix, the host is returned as it is instead of an empty
        // text.
        QTest::newRow("suffix itself") << "github.io"
                                       << "github.io";
        // The parts of a numeric address are not labels, so it is not shortened.
        QTest::newRow("address") << "127.0.0.1"
                                 << "127.0.0.1";
        // The result is in lower case, so callers can compare domains as plain text.
        QTest::newRow("letter case") << "WWW.Example.COM"
                                     << "example.com";
    }

    void registrableDomain()
    {
        QFETCH(QString, host);
        QFETCH(QString, domain);
        QCOMPARE(RegistrableDomain(host), domain);
    }

    void sameSite()
    {
        QFETCH(QString, bookmark);
        QFETCH(QString, page);
        QFETCH(bool, same);
        // Both texts become a QUrl first, so the function sees parsed addresses, not the strings
        // of the table.
        QCOMPARE(IsSameSite(QUrl(bookmark), QUrl(page)), same);
    }
};

// Supplies a main with a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(SameSiteTest)
#include "SameSiteTest.moc"
