/*
 * Drives automatic login against two local servers and judges it by the requests they logged and
 * by the status text. login_data lists the cases, and login hands each row to LoginPageRun::Check,
 * which opens the bookmark in a fresh collection and compares the results.
 * pageLeavingForAnotherSite calls Open instead, because a page that navigates away during the
 * login has more than one acceptable outcome. The servers in m_pages are shared by the rows, and
 * Open clears their logs before a run.
 */
#include "LoginPageRun.h"
#include "WebFixture.h"

#include <QTest>

// Automatic login on pages built like today's sites. Every case checks what the servers received:
// the bookmark's own (127.0.0.1, or mine.github.io mapped onto it) and another site's.
class LoginFinderTest : public QObject {
    Q_OBJECT

public:
    // Qt Test calls initMain before it constructs the application object, so this set-up is in
    // place before that object exists.
    static void initMain()
    {
        WebFixture::PrepareEngine();
        WebFixture::MapHostsToLoopback();
    }

private:
    LoginPageRun m_pages;

private slots:
    void login_data()
    {
        LoginPageRun::AddColumns();
        const QString loggedIn = QStringLiteral("已自动登录");
        const QString notFound = QStringLiteral("未找到登录框，未自动登录");
        const QString unusable = QStringLiteral("登录框无法填写（禁用、只读或不是密码框），未自动登录");
        // Only the start of the message: the rows append the host, because Check compares the
        // whole status.
        const QString otherSite = QStringLiteral("打开的网页不属于书签的网站，未自动登录：");
        // Fills the first six members of Login; account and password keep their defaults, "zhang"
        // and "secret".
        const Login ids{"user", "pass", "0", "go", "0", "按钮"};
        const Login none{};
        const QStringList full{"/submit?username=zhang&password=secret"};

        QTest::newRow("form built 1.5 s after load") << "{site}/late.html" << ids << full << loggedIn;
        QTest::newRow("form rebuilt between fill and click") << "{site}/swap.html" << ids << full << loggedIn;
        // The submission carries trap and old empty, so the row also proves that only the account
        // and one password field were filled.
        QTest::newRow("no identifiers: found like a password manager")
            << "{site}/detect.html" << none << QStringList{"/submit?trap=&login=zhang&old=&pw=secret"}
            << loggedIn;
        QTest::newRow("no identifiers, late form") << "{site}/late.html" << none << full << loggedIn;
        // The page's own address starts with "/step2", which Sent keeps, so opening it is the
        // first expected entry.
        QTest::newRow("password page of a site that knows the account")
            << "{site}/step2.html" << none << QStringList{"/step2.html", "/submit?password=secret"}
            << loggedIn;
        // The first request must carry hidden-password empty: the password goes out only with the
        // second step.
        QTest::newRow("two steps, found")
            << "{site}/step1.html" << none
            << QStringList{"/step2.html?identifier=zhang&hidden-password=", "/submit?password=secret"}
            << loggedIn;
        QTest::newRow("two steps, by identifiers")
            << "{site}/step1.html" << Login{"identifier", "password", "0", "signin", "0", "按钮"}
            << QStringList{"/step2.html?identifier=zhang&hidden-password=", "/submit?password=secret"}
            << loggedIn;
        QTest::newRow("same-origin frame")
            << "{site}/frame.html" << ids
            << QStringList{"/submit?username=zhang&notpass=&password=secret&locked="} << loggedIn;
        QTest::newRow("same-origin frame, found")
            << "{site}/frame.html?src=/names.html" << none
            << QStringList{"/submit?username=zhang&password=secret&signin=go"} << loggedIn;
        QTest::newRow("account the page refuses (not an e-mail address)")
            << "{site}/refuse.html" << ids << QStringList()
            << QStringLiteral("网页不接受填写的登录信息，请查看网页上的提示");
        // Check expands the status as well, so {otherhost} becomes the other server's host and
        // port.
        QTest::newRow("frame of another site")
            << "{site}/frame.html?src={other}/trap.html" << ids << QStringList()
            << QStringLiteral("登录框在另一个网站的框架中：{otherhost}，未自动登录");
        QTest::newRow("frame of the same site at another address")
            << "{mine}/frame.html?src={minesub}/login.html" << ids << QStringList()
            << QStringLiteral(
                   "登录框在本网站另一个地址的框架中：sub.mine.github.io:{port}，无法自动填写，请手动登录");
        QTest::newRow("password identifier on a text field")
            << "{site}/login.html" << Login{"user", "notpass", "0", "go", "0", "按钮"} << QStringList()
            << unusable;
        // The account field exists here, but without the password field nothing may be sent, not
        // even the account alone.
        QTest::newRow("out-of-date password identifier: never sent without the password")
            << "{site}/login.html" << Login{"user", "oldpass", "0", "go", "0", "按钮"} << QStringList()
            << notFound;
        QTest::newRow("read-only account field")
            << "{site}/login.html" << Login{"locked", "pass", "0", "go", "0", "按钮"} << QStringList()
            << unusable;
        QTest::newRow("redirect to another site")
            << "{site}/redirect?to={other}/trap.html" << ids << QStringList() << otherSite + "127.0.0.1";
        // Both tenants are served by m_site, so Open tells them apart by the requested host and
        // counts other.github.io as elsewhere.
        QTest::newRow("redirect to another tenant of github.io")
            << "{mine}/redirect?to={tenant}/trap.html" << ids << QStringList()
            << otherSite + "other.github.io";
        QTest::newRow("inside one tenant of github.io")
            << "{mine}/login.html" << ids
            << QStringList{"/submit?username=zhang&notpass=&password=secret&locked="} << loggedIn;
    }

    void login()
    {
        QFETCH(QString, address);
        QFETCH(Login, login);
        QFETCH(QStringList, sent);
        QFETCH(QString, status);
        m_pages.Check(address, login, sent, status);
    }

    // A page that goes to another site by itself at moments around the fill and the click: the
    // other site never receives a keystroke or a submission.
    void pageLeavingForAnotherSite_data()
    {
        QTest::addColumn<int>("delay");
        // The delays lie closest together between 430 and 550 ms, to catch the page leaving just
        // before, during and just after the click.
        for (int delay : {0, 300, 430, 470, 500, 530, 550, 600})
            QTest::addRow("after %d ms", delay) << delay;
    }

    void pageLeavingForAnotherSite()
    {
        QFETCH(int, delay);
        // arg() fills only %1, giving "{site}/leave.html?delay=470&to={other}/trap.html" for 470;
        // Open expands the names in braces.
        const LoginPageRun::Run run =
            m_pages.Open(QStringLiteral("{site}/leave.html?delay=%1&to={other}/trap.html").arg(delay),
                         Login{"user", "pass", "0", "go", "0", "按钮"});
        QCOMPARE(run.sentElsewhere, QStringList());
        // Here, the form goes out whole or not at all: a click an instant before the page leaves
        // may be overtaken by the page's own navigation, and then nobody receives anything, and
        // the status never says the login went through.
        if (!run.sentHere.isEmpty())
            QCOMPARE(run.sentHere, QStringList{"/submit?username=zhang&password=secret"});
        // The two statuses accepted when no request arrived and the browser did not report another
        // site; neither claims a successful login.
        const QStringList mayBeSaid{QStringLiteral("已提交登录信息"),
                                    QStringLiteral("已填写登录信息，未看到提交")};
        if (run.sentHere.isEmpty() && !run.status.startsWith(QStringLiteral("打开的网页不属于书签的网站")))
            QVERIFY2(mayBeSaid.contains(run.status), qPrintable(run.status));
        // Once the form has reached this site, success is the only status accepted, even though
        // the page left afterwards.
        if (!run.sentHere.isEmpty())
            QCOMPARE(run.status, QStringLiteral("已自动登录"));
    }
};

QTEST_MAIN(LoginFinderTest)
#include "LoginFinderTest.moc"
