#pragma once

#include "BookmarkOpener.h"
#include "BrowserWindow.h"
#include "LoginBookmark.h"
#include "LoopbackServer.h"

#include <QTest>

// A login test's two sites and one opening of a bookmark on them: what the status said and what
// each site received. The bookmark's own site is 127.0.0.1 (or mine.github.io mapped onto it).
class LoginPageRun {
public:
    // {site}: this site; {other}: another site (another port), {otherhost} its host and port;
    // {mine} and {tenant}: two tenants of github.io, {minesub} a sub-domain of the first, all served
    // by this site's server; {port}: this site's port.
    QString Expand(QString address) const
    {
        const QString port = QString::number(m_site.serverPort());
        address.replace(QStringLiteral("{site}"), m_site.Address({}));
        address.replace(QStringLiteral("{port}"), port);
        address.replace(QStringLiteral("{other}"), m_otherSite.Address({}));
        address.replace(QStringLiteral("{mine}"), QStringLiteral("http://mine.github.io:") + port);
        address.replace(QStringLiteral("{tenant}"), QStringLiteral("http://other.github.io:") + port);
        address.replace(QStringLiteral("{minesub}"), QStringLiteral("http://sub.mine.github.io:") + port);
        address.replace(QStringLiteral("{otherhost}"),
                        QStringLiteral("127.0.0.1:") + QString::number(m_otherSite.serverPort()));
        return address;
    }

    // The columns of a table of cases Check takes: address, login, sent, status.
    static void AddColumns()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<Login>("login");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QString>("status");
    }

    struct Run {
        QString status;
        QStringList sentHere;
        QStringList sentElsewhere;
    };

    Run Open(const QString& address, const Login& login)
    {
        m_site.requests.clear();
        m_site.requestHosts.clear();
        m_otherSite.requests.clear();
        Collection c;
        PrepareLoginBookmark(c, Expand(address), login, m_site.Address(QStringLiteral("/blank")));
        BookmarkOpener opener(c.window(), c.Globals(), c.services);
        opener.OpenSelectedBookmark(1);
        const bool ended = QTest::qWaitFor([&] { return !opener.Browser()->LoginRunning(); }, 30000);
        Q_UNUSED(ended); // a login still running shows in what the page and the status say
        // A little longer, so that anything sent late would reach the servers too.
        QTest::qWait(200);
        Run run{opener.Browser()->StatusPart(0), Sent(m_site.RequestsTo(QStringLiteral("127.0.0.1"))), {}};
        run.sentHere += Sent(m_site.RequestsTo(QStringLiteral("mine.github.io")));
        run.sentElsewhere =
            Sent(m_otherSite.requests) + Sent(m_site.RequestsTo(QStringLiteral("other.github.io")));
        return run;
    }

    // Opens `address` and checks that nothing reached another site, the status, and what this
    // site received.
    void Check(const QString& address, const Login& login, const QStringList& sent, const QString& status)
    {
        const Run run = Open(address, login);
        QCOMPARE(run.sentElsewhere, QStringList());
        QCOMPARE(run.status, Expand(status));
        QCOMPARE(run.sentHere.join(u' '), sent.join(u' '));
    }

private:
    // What the login sent: form submissions, second steps, and keystrokes reported by a page.
    static QStringList Sent(const QStringList& requests)
    {
        QStringList sent;
        for (const QString& request : requests) {
            if (request.startsWith(QStringLiteral("/submit")) ||
                request.startsWith(QStringLiteral("/step2")) || request.startsWith(QStringLiteral("/typed")))
                sent.append(request);
        }
        return sent;
    }

    LoopbackServer m_site{QStringLiteral(QAVEX_TEST_PAGES)};
    LoopbackServer m_otherSite{QStringLiteral(QAVEX_TEST_PAGES)};
};
