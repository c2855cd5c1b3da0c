/*
 * Runs a bookmark's automatic login end to end in a web engine page and judges it by what the
 * local test servers received. A test stores a bookmark with login data, lets a BookmarkOpener
 * open it in a BrowserWindow, and then polls the requests, the window's first status part and the
 * messages collected by the scripted services. Both loopback servers live as long as the test
 * object, so a test that looks at submissions first clears the request list it reads. That
 * something did not happen is checked after a fixed wait, because absence cannot be polled.
 */
#include "BookmarkOpener.h"
#include "BrowserWindow.h"
#include "ChangeCategoryDialog.h"
#include "Collection.h"
#include "LoginBookmark.h"
#include "LoopbackServer.h"
#include "OtpSite.h"
#include "Requirement.h"
#include "WebFixture.h"
#include "WindowProbes.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWebEngineView>

class AutoLoginTest : public QObject {
    Q_OBJECT

public:
    // QTEST_MAIN calls a static initMain before it creates the application object, which is the
    // place for engine setup that has to come first.
    static void initMain() { WebFixture::PrepareEngine(); }

private:
    LoopbackServer m_server{QStringLiteral(QAVEX_TEST_PAGES)};
    // Serves the same pages as m_server, so a login typed into the wrong site would submit there
    // just as well and show up in its requests.
    LoopbackServer m_otherSite{QStringLiteral(QAVEX_TEST_PAGES)};

    void Prepare(Collection& c, const QString& address, const Login& login)
    {
        PrepareLoginBookmark(c, address, login, m_server.Address(QStringLiteral("/blank")));
    }

    // The form's fields travel in the query string, so one returned entry shows both that the form
    // was sent and what was typed. Repeated submissions are kept, so comparing with a one-element
    // list also fails when a form is sent twice.
    QStringList Submissions(const LoopbackServer& server) const
    {
        QStringList submitted;
        for (const QString& request : server.requests) {
            if (request.startsWith(QStringLiteral("/submit")))
                submitted.append(request);
        }
        return submitted;
    }

private slots:
    // In the Login rows the first two values name the fields and the third says how to find them:
    // 0 by id, 1 by name. The fourth is the button or link and the fifth how to find it: 0 by id,
    // 1 by name, 2 by part of its caption, 3 by index. So "登" with "2" looks for a caption
    // containing that character.
    void logsIn_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<Login>("login");
        QTest::addColumn<QString>("submitted");
        const QString login = QStringLiteral("/login.html");
        // notpass and locked are expected with no value, so a login that types into a neighbouring
        // field fails the comparison.
        const QString both = QStringLiteral("/submit?username=zhang&notpass=&password=secret&locked=");
        QTest::newRow("ids, button by id") << login << Login{"user", "pass", "0", "go", "0", "按钮"} << both;
        QTest::newRow("names, link by id")
            << login << Login{"username", "password", "1", "submitlink", "0", "链接"} << both;
        QTest::newRow("button by index") << login << Login{"user", "pass", "0", "1", "3", "按钮"} << both;
        QTest::newRow("button by part of its caption")
            << login << Login{"user", "pass", "0", "登", "2", "按钮"} << both;
        // An empty control type must still find and click the link, with the same result as the
        // row that says 链接.
        QTest::newRow("no control type clicks a link")
            << login << Login{"user", "pass", "0", "submitlink", "0", ""} << both;
        QTest::newRow("fields with names only")
            << QStringLiteral("/names.html") << Login{"username", "password", "1", "signin", "1", "按钮"}
            << QStringLiteral("/submit?username=zhang&password=secret&signin=go");
    }

    void logsIn()
    {
        QFETCH(Login, login);
        QFETCH(QString, submitted);
        // The server is shared by all rows. A submission left by the row before would satisfy the
        // wait below before this login had done anything.
        m_server.requests.clear();
        Collection c;
        QFETCH(QString, page);
        Prepare(c, m_server.Address(page), login);
        BookmarkOpener opener(c.window(), c.Globals(), c.services);
        // Going through the main window's menu item, not the opener's method, also covers the link
        // between the two.
        Choose(c.window(), QStringLiteral("自带浏览器打开"));
        QTRY_COMPARE_WITH_TIMEOUT(Submissions(m_server), QStringList{submitted}, 10000);
        // The form has been sent but the login is not finished, so the flag must still be set.
        // This has to be checked before the next wait lets the event loop run on.
        QVERIFY(c.Globals().AutoLoginBusy);
        // The opened address is added at the end of the address box, hence the last index.
        QCOMPARE(opener.Browser()->组合框_地址->itemText(opener.Browser()->组合框_地址->count() - 1),
                 m_server.Address(page));
        QTRY_COMPARE(opener.Browser()->StatusPart(0), QStringLiteral("已自动登录"));
    }

    // An empty message marks the row that must log in; a text marks the rows in which nothing may
    // be submitted. The tries column is both the number of answers queued and the number of
    // prompts expected, so the wrong-password row also shows that asking stops after the third
    // attempt.
    void sealedPasswordLogsIn_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("tries");
        QTest::addColumn<bool>("tampered");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("status");
        QTest::newRow("right primary password")
            << QStringLiteral("主密码") << 1 << false << QString() << QString();
        QTest::newRow("wrong primary password, three tries")
            << QStringLiteral("不对") << 3 << false << QStringLiteral("主密码不正确")
            << QStringLiteral("主密码不正确，未自动登录");
        QTest::newRow("changed sealed value")
            << QStringLiteral("主密码") << 1 << true << QStringLiteral("此书签的密码与网址不符，已拒绝使用")
            << QStringLiteral("此书签的密码与网址不符，已拒绝使用");
    }

    // The primary password is asked when the login needs it; the page receives the password itself,
    // or nothing at all.
    void sealedPasswordLogsIn()
    {
        QFETCH(QString, typed);
        QFETCH(int, tries);
        QFETCH(bool, tampered);
        QFETCH(QString, message);
        QFETCH(QString, status);
        m_server.requests.clear();
        Collection c;
        Prepare(c, m_server.Address(QStringLiteral("/login.html")), {"user", "pass", "0", "go", "0", "按钮"});
        c.Globals().Vault->SetPrimaryPasswordCost({1, 8192});
        // The bookmark is stored before the switch, so its plain password is already in the table
        // and gets sealed by this call.
        QCOMPARE(c.Globals().Vault->SwitchTo(PasswordProtection::PrimaryPassword, QStringLiteral("主密码")),
                 VaultError::None);
        // Replaces characters 21 to 24 of the sealed value: 1 to 20 are kept, AAAA takes the next
        // four places, and the rest continues from 25. The length stays the same, so the refusal
        // has to come from the content. This must follow the switch, as before it there is no
        // sealed value to alter.
        if (tampered)
            c.Execute(
                QStringLiteral("update 网址 set 密码 = substr(密码, 1, 20) || 'AAAA' || substr(密码, 25)"));
        c.Start();
        SelectRows(c.window(), {0});
        // The prompts come up while the login runs, so the answers have to be waiting before the
        // bookmark is opened.
        for (int i = 0; i < tries; ++i)
            c.services.passwordAnswers.enqueue(typed);
        BookmarkOpener opener(c.window(), c.Globals(), c.services);
        opener.OpenSelectedBookmark(1);
        if (message.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(Submissions(m_server),
                                      QStringList{"/submit?username=zhang&notpass=&password=secret&locked="},
                                      10000);
            QTRY_COMPARE(opener.Browser()->StatusPart(0), QStringLiteral("已自动登录"));
            QVERIFY(c.services.messages.isEmpty());
        } else {
            QTRY_COMPARE(opener.Browser()->StatusPart(0), status);
            QCOMPARE(c.services.messages.value(0).text, message);
            // A submission that came late would be missed by an immediate check, so it gets a
            // moment to arrive.
            QTest::qWait(300);
            QVERIFY(Submissions(m_server).isEmpty());
        }
        QCOMPARE(c.services.passwordPrompts.size(), tries);
    }

    // Each row is an SQL statement that edits the table directly, after sealing, and sent says
    // whether the password may still be used.
    void sealedPasswordOnlyForItsBookmark_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("sent");
        QTest::newRow("swapped with another bookmark's")
            << "update 网址 set 密码 = (select 密码 from 网址 where 名称='别处') where 名称='站点'" << false;
        QTest::newRow("authenticator secret moved into the password")
            << "update 网址 set 密码 = (select 动态验证码密钥 from 网址 where 名称='别处') where 名称='站点'"
            << false;
        QTest::newRow("address pointed at another site")
            << "update 网址 set 地址 = replace(地址, '127.0.0.1', 'localhost') where 名称='站点'" << false;
        // Adding ?again changes the query but not the host, so the password still fits and the
        // login goes through.
        QTest::newRow("address changed within the site")
            << "update 网址 set 地址 = 地址 || '?again' where 名称='站点'" << true;
    }

    // A sealed password moved to another bookmark, or left behind by an address changed behind
    // qavex's back, is never typed anywhere.
    void sealedPasswordOnlyForItsBookmark()
    {
        QFETCH(QString, change);
        QFETCH(bool, sent);
        m_server.requests.clear();
        m_otherSite.requests.clear();
        Collection c;
        Prepare(c, m_server.Address(QStringLiteral("/login.html")), {"user", "pass", "0", "go", "0", "按钮"});
        // The second bookmark is added before the switch so that its password and its
        // authenticator secret are sealed as well. The swaps then put one intact sealed value in
        // place of another, and the refusal can only come from the value belonging to a different
        // bookmark or field.
        c.Execute(QStringLiteral("insert into 网址 values (null, '别处', '%1', '网站', '', 'li', 'other', "
                                 "'user', 'pass', '0', 'go', '0', '按钮', 'JBFHX9CSUMMI2IFV', null)")
                      .arg(m_otherSite.Address(QStringLiteral("/login.html"))));
        c.Globals().Vault->SetPrimaryPasswordCost({1, 8192});
        QCOMPARE(c.Globals().Vault->SwitchTo(PasswordProtection::PrimaryPassword, QStringLiteral("主密码")),
                 VaultError::None);
        c.Execute(change);
        c.Start();
        SelectRows(c.window(), {0});
        c.services.passwordAnswers.enqueue(QStringLiteral("主密码"));
        BookmarkOpener opener(c.window(), c.Globals(), c.services);
        opener.OpenSelectedBookmark(1);
        if (sent) {
            QTRY_COMPARE_WITH_TIMEOUT(Submissions(m_server),
                                      QStringList{"/submit?username=zhang&notpass=&password=secret&locked="},
                                      10000);
            QTRY_COMPARE(opener.Browser()->StatusPart(0), QStringLiteral("已自动登录"));
            return;
        }
        const QString refused = QStringLiteral("此书签的密码与网址不符，已拒绝使用");
        QTRY_COMPARE(opener.Browser()->StatusPart(0), refused);
        QCOMPARE(c.services.messages.value(0).text, refused);
        // The refusal is already on show. This wait gives a wrongly sent form time to reach either
        // server before both lists are checked.
        QTest::qWait(1500);
        QVERIFY(Submissions(m_server).isEmpty());
        QVERIFY(Submissions(m_otherSite).isEmpty());
    }

    // The stored column is what the bookmark holds, while the site itself always checks against
    // the secret JBSWY3DPEHPK3PXP. An empty verdict means that the site must receive no code at
    // all and the user is left to type one.
    void oneTimeCodeAfterThePassword_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("sealed");
        QTest::addColumn<QString>("verdict");
        QTest::addColumn<QString>("status");
        const QString site = QStringLiteral("JBFHX9CSUMMI2IFV");
        const QString loggedIn = QStringLiteral("已自动登录");
        QTest::newRow("one field, Base32 stored") << "field" << site << false << "accepted" << loggedIn;
        QTest::newRow("sealed under the primary password")
            << "field" << site << true << "accepted" << loggedIn;
        QTest::newRow("a box per digit, address stored")
            << "boxes" << QStringLiteral("otpauth://totp/站:zhang?secret=%1&issuer=站").arg(site) << false
            << "accepted" << loggedIn;
        // A valid secret of another site still makes a six-digit code, so the code is sent and
        // only the site can turn it down.
        QTest::newRow("another site's secret")
            << "field" << QStringLiteral("GEZDGNBVGY3TQOJQ") << false << "refused"
            << "网站没有接受自动填写的验证码：请检查本机时钟是否准确（验证码按系统时钟计算）";
        QTest::newRow("no secret") << "field" << QString() << false << QString() << "请输入验证码";
        // hotp is the counter-based kind of one-time code, so no code can be made from the clock
        // although the secret itself is well formed.
        QTest::newRow("a secret that makes no codes")
            << "field" << QStringLiteral("otpauth://hotp/x?secret=%1").arg(site) << false << QString()
            << "书签的动态验证码密钥无效，请输入验证码";
    }

    // Through the password page and the code page of a site that checks the code with pyotp: the
    // site receives the code of the moment once, or nothing when the bookmark has no usable secret.
    void oneTimeCodeAfterThePassword()
    {
        QFETCH(QString, page);
        QFETCH(QString, stored);
        QFETCH(QString, verdict);
        QFETCH(QString, status);
        QFETCH(bool, sealed);
        QAVEX_REQUIRE(PyOtp::Missing().isEmpty(), PyOtp::Missing());
        OtpSite site(QStringLiteral(QAVEX_OTP_SITE), QStringLiteral("JBFHX9CSUMMI2IFV"), page);
        QVERIFY(site.Started());
        Collection c;
        Login login;
        login.otpSecret = stored;
        Prepare(c, site.Address(QStringLiteral("/login.html")), login);
        if (sealed) {
            c.Globals().Vault->SetPrimaryPasswordCost({1, 8192});
            QCOMPARE(
                c.Globals().Vault->SwitchTo(PasswordProtection::PrimaryPassword, QStringLiteral("主密码")),
                VaultError::None);
            // Confirms that the switch really sealed the secret. Otherwise this row would merely
            // repeat the plain one and still pass.
            QVERIFY(
                c.Select(QStringLiteral("select 动态验证码密钥 from 网址")).value(0).startsWith(u"qvx2:"));
            c.Start();
            SelectRows(c.window(), {0});
            c.services.passwordAnswers.enqueue(QStringLiteral("主密码"));
        }
        BookmarkOpener opener(c.window(), c.Globals(), c.services);
        opener.OpenSelectedBookmark(1);
        QTRY_COMPARE_WITH_TIMEOUT(opener.Browser()->StatusPart(0), status, 20000);
        const QStringList received = site.Received();
        if (verdict.isEmpty()) {
            // Without a usable secret the login stops on the code page, which stays open for the
            // user to fill in.
            QVERIFY2(received.isEmpty(), qPrintable(received.join(u',')));
            QCOMPARE(opener.Browser()->网页框->url().path(), QStringLiteral("/code"));
            return;
        }
        QCOMPARE(received.size(), 1);
        // An entry is the code, a space and the verdict, such as "123456 accepted". The text
        // before the first space must be six characters long.
        QVERIFY2(received[0].endsWith(u' ' + verdict), qPrintable(received[0]));
        QCOMPARE(received[0].section(u' ', 0, 0).size(), 6);
        if (verdict == QStringLiteral("accepted"))
            QTRY_COMPARE(opener.Browser()->网页框->url().path(), QStringLiteral("/welcome"));
    }

    // A login whose answer takes longer than the wait for it still gets its code step when the
    // code page comes; meanwhile, and at the end without the site's verdict, the status says only
    // what was seen.
    void slowLoginAnswerStillGetsTheCode()
    {
        QAVEX_REQUIRE(PyOtp::Missing().isEmpty(), PyOtp::Missing());
        // The last argument holds back the site's answers by 6500 ms. The login page alone takes
        // that long before anything can be typed, and the login's answer takes as long again,
        // hence the generous limits below.
        OtpSite site(QStringLiteral(QAVEX_OTP_SITE), QStringLiteral("JBFHX9CSUMMI2IFV"),
                     QStringLiteral("field"), 6500);
        QVERIFY(site.Started());
        Collection c;
        Login login;
        login.otpSecret = QStringLiteral("JBFHX9CSUMMI2IFV");
        Prepare(c, site.Address(QStringLiteral("/login.html")), login);
        BookmarkOpener opener(c.window(), c.Globals(), c.services);
        opener.OpenSelectedBookmark(1);
        QTRY_COMPARE_WITH_TIMEOUT(opener.Browser()->StatusPart(0),
                                  QStringLiteral("已提交登录信息，等待验证码页面"), 20000);
        // The final text is the beginning of the waiting text seen before. The comparison is
        // exact, so this wait ends only when the part about waiting for the code page has gone.
        QTRY_COMPARE_WITH_TIMEOUT(opener.Browser()->StatusPart(0), QStringLiteral("已提交登录信息"), 30000);
        const QStringList received = site.Received();
        QCOMPARE(received.size(), 1);
        QVERIFY2(received[0].endsWith(u" accepted"), qPrintable(received[0]));
    }

    // Twelve rows: two windows, each closed at six moments 700 ms apart. The first, at 300 ms,
    // falls in the middle of the 600 ms for which the first answer is held; the later ones move on
    // through the following steps.
    void closingAWindowAtEachStep_data()
    {
        QTest::addColumn<bool>("mainWindow");
        QTest::addColumn<int>("afterMs");
        // A site that holds every answer 600 ms: the page loading, the form waited for, the login's
        // answer pending, the code page loading, the code's answer pending.
        for (const bool mainWindow : {false, true})
            for (const int afterMs : {300, 1000, 1700, 2400, 3100, 3800})
                QTest::addRow("%s after %d ms", mainWindow ? "main window" : "browser window", afterMs)
                    << mainWindow << afterMs;
    }

    // Closing a window at any step of a login ends it there: nothing goes on running on what was
    // freed (the suite also runs under AddressSanitizer), nothing is said.
    void closingAWindowAtEachStep()
    {
        QFETCH(bool, mainWindow);
        QFETCH(int, afterMs);
        QAVEX_REQUIRE(PyOtp::Missing().isEmpty(), PyOtp::Missing());
        OtpSite site(QStringLiteral(QAVEX_OTP_SITE), QStringLiteral("JBFHX9CSUMMI2IFV"),
                     QStringLiteral("field"), 600);
        QVERIFY(site.Started());
        Collection c;
        Login login;
        login.otpSecret = QStringLiteral("JBFHX9CSUMMI2IFV");
        Prepare(c, site.Address(QStringLiteral("/login.html")), login);
        // As the program has it: the main window owns the opener, which owns the browser window.
        const QPointer<BookmarkOpener> opener = new BookmarkOpener(c.window(), c.Globals(), c.services);
        opener->OpenSelectedBookmark(1);
        QTest::qWait(afterMs);
        if (mainWindow) {
            // Stopping must destroy the main window and the opener with it before it returns, so
            // the pointer is checked without a wait.
            c.Stop();
            QVERIFY(!opener);
        } else {
            // Here the opener lives on and only its window goes. Browser() turns null once the
            // window is deleted, which may need the event loop, and the shared busy flag must have
            // been released by then.
            QVERIFY(opener->Browser());
            opener->Browser()->close();
            QTRY_VERIFY(!opener->Browser());
            QVERIFY(!c.Globals().AutoLoginBusy);
        }
        // Whatever would still have run comes now.
        QTest::qWait(2500);
        QVERIFY(c.services.messages.isEmpty());
        // With a late closing the code may already have been sent, so one entry is allowed, but
        // never a second.
        QVERIFY(site.Received().size() <= 1);
    }

    void backReturnsToTheLoginPage()
    {
        m_server.requests.clear();
        Collection c;
        const QString page = m_server.Address(QStringLiteral("/login.html"));
        Prepare(c, page, {"user", "pass", "0", "go", "0", "按钮"});
        BookmarkOpener opener(c.window(), c.Globals(), c.services);
        opener.OpenSelectedBookmark(1);
        BrowserWindow* browser = opener.Browser();
        // Both the address and the ready state are waited for, because the address can change
        // before the page has finished loading, and going back should start from a finished page.
        QTRY_VERIFY_WITH_TIMEOUT(
            browser->网页框->url().path() == QStringLiteral("/submit") && browser->ReadyState() == 4, 10000);
        for (QAction* action : browser->工具条1->actions()) {
            if (action->text() == QStringLiteral("后退"))
                action->trigger();
        }
        QTRY_COMPARE_WITH_TIMEOUT(browser->网页框->url().toString(), page, 10000);
        QTRY_COMPARE(browser->组合框_地址->currentText(), page);
    }

    void noLoginDataClicksNothing()
    {
        m_server.requests.clear();
        Collection c;
        Prepare(c, m_server.Address(QStringLiteral("/login.html")), Login{"", "", "", "", "", "", "", ""});
        BookmarkOpener opener(c.window(), c.Globals(), c.services);
        opener.OpenSelectedBookmark(1);
        // This login leaves no status text to wait for, so its end is seen by LoginRunning turning
        // false.
        QTRY_VERIFY_WITH_TIMEOUT(!opener.Browser()->LoginRunning(), 15000);
        QTest::qWait(300);
        QVERIFY(Submissions(m_server).isEmpty());
        QCOMPARE(opener.Browser()->StatusPart(0), QString());
        // Shows that the page really was fetched. Without this, a bookmark that never opened would
        // pass the checks above.
        QVERIFY(m_server.requests.contains(QStringLiteral("/login.html")));
    }

    // Opened again while minimised (or behind the main window), the browser window comes back in front.
    void openingShowsTheBrowserInFront()
    {
        Collection c;
        Prepare(c, m_server.Address(QStringLiteral("/login.html")), Login{"", "", "", "", "", "", "", ""});
        BookmarkOpener opener(c.window(), c.Globals(), c.services);
        opener.OpenSelectedBookmark(1);
        BrowserWindow* browser = opener.Browser();
        browser->showMinimized();
        c.window().activateWindow();
        QTRY_VERIFY(browser->isMinimized());
        // The pointer taken after the first opening is used again below, so the second opening
        // must bring back that same window and not leave it minimised beside a new one.
        opener.OpenSelectedBookmark(1);
        QVERIFY(!browser->isMinimized());
        QVERIFY(browser->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(browser));
    }

    void otherSiteAfterARedirectGetsNothing()
    {
        m_otherSite.requests.clear();
        Collection c;
        const QString elsewhere = m_otherSite.Address(QStringLiteral("/login.html"));
        // The target is percent-encoded so that it stays a single query value. The bookmark
        // belongs to m_server, but the page that finally loads is the same form on m_otherSite:
        // its fields would be found, and the site is all that differs.
        Prepare(c, m_server.Address(QStringLiteral("/redirect?to=") + QUrl::toPercentEncoding(elsewhere)),
                {"user", "pass", "0", "go", "0", "按钮"});
        BookmarkOpener opener(c.window(), c.Globals(), c.services);
        opener.OpenSelectedBookmark(1);
        QTRY_VERIFY_WITH_TIMEOUT(!opener.Browser()->LoginRunning(), 15000);
        QCOMPARE(opener.Browser()->网页框->url(), QUrl(elsewhere));
        QTest::qWait(300);
        QVERIFY(Submissions(m_otherSite).isEmpty());
        QVERIFY(opener.Browser()->StatusPart(0).startsWith(QStringLiteral("打开的网页不属于书签的网站")));
    }

    void closingTheWindowEndsAWaitingLogin()
    {
        Collection c;
        Prepare(c, m_server.Address(QStringLiteral("/never")), {"user", "pass", "0", "go", "0", "按钮"});
        BookmarkOpener opener(c.window(), c.Globals(), c.services);
        QElapsedTimer elapsed;
        elapsed.start();
        opener.OpenSelectedBookmark(1);
        // The window is not held while the page is waited for.
        QVERIFY(elapsed.elapsed() < 1000);
        // Polled, since opening returns before the page is there and the login may only begin once
        // the event loop runs.
        QTRY_VERIFY(c.Globals().AutoLoginBusy);
        opener.Browser()->close();
        QTRY_VERIFY(!opener.Browser());
        QVERIFY(!c.Globals().AutoLoginBusy);
        QVERIFY(c.services.messages.isEmpty());
    }

    void pageThatNeverCompletesIsGivenUp()
    {
        Collection c;
        Prepare(c, m_server.Address(QStringLiteral("/never")), {"user", "pass", "0", "go", "0", "按钮"});
        BookmarkOpener opener(c.window(), c.Globals(), c.services);
        opener.OpenSelectedBookmark(1);
        // The page wait has to end by itself within these 20 seconds. The outcome goes to the
        // status bar alone, and the busy flag is released although no page ever came.
        QTRY_COMPARE_WITH_TIMEOUT(opener.Browser()->StatusPart(0), QStringLiteral("网页加载超时，未自动登录"),
                                  20000);
        QVERIFY(!c.Globals().AutoLoginBusy);
        QVERIFY(c.services.messages.isEmpty());
    }

    void openingNeedsASelectedRow_data()
    {
        QTest::addColumn<QString>("item");
        QTest::newRow("default browser") << "打开网页";
        QTest::newRow("built-in browser") << "自带浏览器打开";
    }

    // No row is selected after the start, so either menu item must stop at the hint, with no
    // browser window made and no address handed to the services.
    void openingNeedsASelectedRow()
    {
        QFETCH(QString, item);
        Collection c;
        c.Start();
        BookmarkOpener opener(c.window(), c.Globals(), c.services);
        Choose(c.window(), item);
        QCOMPARE(c.services.messages.size(), 1);
        QCOMPARE(c.services.messages[0].text, QStringLiteral("请选择欲打开的网址!"));
        QCOMPARE(c.services.messages[0].title, QString());
        QVERIFY(!opener.Browser());
        QVERIFY(c.services.openedAddresses.isEmpty());
    }

    // A stored address no browser opens is said, in either browser, and nothing is opened.
    void anAddressThatIsNoPageIsSaid()
    {
        QFETCH(QString, item);
        Collection c;
        c.Seed({QStringLiteral("网站")},
               {{QStringLiteral("旧站"), QStringLiteral("not a url"), QStringLiteral("网站"), {}, {}}});
        c.Start();
        BookmarkOpener opener(c.window(), c.Globals(), c.services);
        SelectRows(c.window(), {0});
        Choose(c.window(), item);
        QCOMPARE(c.services.messages.size(), 1);
        QVERIFY2(c.services.messages[0].text.startsWith(QStringLiteral("这个网址浏览器打不开")),
                 qPrintable(c.services.messages[0].text));
        QVERIFY(!opener.Browser());
        QVERIFY(c.services.openedAddresses.isEmpty());
    }

    // Qt Test finds a test's rows by its name plus _data, so sharing the two menu items needs this
    // function of its own.
    void anAddressThatIsNoPageIsSaid_data() { openingNeedsASelectedRow_data(); }

    void defaultBrowserGetsTheAddress()
    {
        Collection c;
        c.Start();
        // After this choice 打开网页 must hand the address to the services, and no built-in window may
        // appear.
        Choose(c.window(), QStringLiteral("使用自带浏览器"));
        BookmarkOpener opener(c.window(), c.Globals(), c.services);
        SelectRows(c.window(), {0});
        Choose(c.window(), QStringLiteral("打开网页"));
        QCOMPARE(c.services.openedAddresses.size(), 1);
        QVERIFY(!opener.Browser());
        QVERIFY(c.services.messages.isEmpty());

        // A desktop without a default browser: said, not only written to the console.
        c.services.hasDefaultBrowser = false;
        // The row is still selected from before, and no message has been shown yet, so the error
        // is the first in the list.
        Choose(c.window(), QStringLiteral("打开网页"));
        QCOMPARE(c.services.messages.size(), 1);
        QVERIFY(c.services.messages[0].text.startsWith(QStringLiteral("无法用默认浏览器打开网页")));
        QCOMPARE(c.services.messages[0].icon, MessageStyle::ErrorIcon);
    }

    void browserWindowLayoutAndBookmarking()
    {
        Collection c;
        // No login data: the login page itself stays on show.
        Prepare(c, m_server.Address(QStringLiteral("/login.html")), Login{"", "", "", "", "", "", "", ""});
        BookmarkOpener opener(c.window(), c.Globals(), c.services);
        opener.OpenSelectedBookmark(1);
        BrowserWindow* browser = opener.Browser();
        QTRY_VERIFY_WITH_TIMEOUT(!browser->LoginRunning(), 15000);
        // The window leaves 50 pixels free on every side of a 1920 by 1080 screen: 1920 - 100 =
        // 1820 and 1080 - 100 = 980. The test therefore needs a screen of that size.
        QCOMPARE(browser->geometry(), QRect(50, 50, 1820, 980));

        browser->resize(900, 600);
        const QRect page = browser->网页框->geometry();
        QCOMPARE(browser->按钮_转到->geometry().right(), page.right() - 12);
        // QRect::right() is the last pixel inside, one less than x plus width. With the box ending
        // at pixel 699, adding 1 and the gap of 5 puts the button at x = 705.
        QCOMPARE(browser->组合框_地址->geometry().right() + 1 + 5, browser->按钮_转到->x());

        browser->全屏->trigger();
        QCOMPARE(browser->geometry(), QRect(0, 0, 1920, 1080));
        // The second trigger returns to the opening geometry, not to the 900 by 600 set above.
        browser->全屏->trigger();
        QCOMPARE(browser->geometry(), QRect(50, 50, 1820, 980));

        // The page's own title names the bookmark.
        browser->组合框_地址->setEditText(m_server.Address(QStringLiteral("/other.html")));
        // Set up before the menu item is triggered, because the modal dialog holds up the test
        // until its button is clicked.
        WhenModal([](QWidget* modal) {
            auto* dialog = qobject_cast<ChangeCategoryDialog*>(modal);
            dialog->组合框_类型->setCurrentText(QStringLiteral("收藏夹"));
            dialog->按钮1->click();
        });
        c.Globals().BookmarkFromBrowser = false;
        for (QAction* action : browser->收藏菜单->actions()) {
            if (action->text() == QStringLiteral("收藏地址栏网址"))
                action->trigger();
        }
        // Name and category are joined so that one string checks both. The pattern matches the end
        // of the address, which leaves out the bookmark for login.html.
        QCOMPARE(
            c.Select(QStringLiteral("select 名称 || '|' || 分类 from 网址 where 地址 like '%other.html'")),
            QStringList{"登录测试|收藏夹"});
    }
};

QTEST_MAIN(AutoLoginTest)
#include "AutoLoginTest.moc"
