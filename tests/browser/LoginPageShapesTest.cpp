/*
 * Runs automatic login over a table of page shapes and checks both the requests that reached the
 * local servers and the final status text. pageShapes_data supplies address, login, expected
 * requests and status, and pageShapes passes them to LoginPageRun::Check. An empty request list
 * means that nothing was submitted, so the status alone tells whether the login was refused, left
 * for the user to finish or pressed without effect. Paths beginning with "/submit" or "/step2" are
 * logged even when they are page addresses, which is why some rows expect more than one request.
 */
#include "LoginPageRun.h"
#include "WebFixture.h"

#include <QTest>

// Automatic login on page shapes a password manager tells apart, built like today's sites, with
// no identifiers stored unless the row says: which form gets the login, which field the account,
// what is pressed, and what the status says. Every case checks what the servers received.
class LoginPageShapesTest : public QObject {
    Q_OBJECT

public:
    static void initMain()
    {
        WebFixture::PrepareEngine();
        WebFixture::MapHostsToLoopback();
    }

private:
    // One pair of servers serves all rows, so their ports stay the same; Open empties the request
    // logs at the start of a run.
    LoginPageRun m_pages;

private slots:
    // Page shapes a password manager tells apart, with no identifiers stored unless the row says:
    // which form gets the login, which field the account, and what the status says.
    void pageShapes_data()
    {
        // Declares the columns in the order the rows below must stream them: address, login, sent,
        // status.
        LoginPageRun::AddColumns();
        const QString loggedIn = QStringLiteral("已自动登录");
        // Without identifiers, but still with the default account "zhang" and password "secret".
        const Login none{};
        // The empty trap value between login and pw shows that the trap field was left alone.
        const QStringList intoLogin{"/submit?login=zhang&trap=&pw=secret"};

        QTest::newRow("sign-up form before the login form")
            << "{site}/signup.html" << none << QStringList{"/submit?user=zhang&pw=secret"} << loggedIn;
        QTest::newRow("sign-up form after the login form")
            << "{site}/signup.html?login=after" << none << QStringList{"/submit?user=zhang&pw=secret"}
            << loggedIn;
        QTest::newRow("sign-up form only") << "{site}/signup.html?login=none" << none << QStringList()
                                           << QStringLiteral("此页只有注册表单，未自动登录");
        QTest::newRow("password change only") << "{site}/change.html" << none << QStringList()
                                              << QStringLiteral("此页只有修改密码表单，未自动登录");
        // The mail field gets an address as its account; "@" arrives percent-encoded as %40, and
        // home, card and promo must arrive empty.
        Login byMail;
        byMail.account = QStringLiteral("zhang@mail.cn");
        QTest::newRow("search, newsletter, e-mail login among url, card and promo fields")
            << "{site}/portal.html" << byMail
            << QStringList{"/submit?mail=zhang%40mail.cn&home=&card=&promo=&pw=secret"} << loggedIn;
        QTest::newRow("picture code left empty: filled, never pressed")
            << "{site}/phone.html" << none << QStringList() << QStringLiteral("请输入图片验证码后登录");
        // Two requests from one opening: the account goes to /step2.html, and the password is sent
        // from there.
        QTest::newRow("lone account field in a form named login")
            << "{site}/loginstep.html" << none
            << QStringList{"/step2.html?u=zhang", "/submit?password=secret"} << loggedIn;
        for (const char* trap : {"offscreen", "clipped", "tiny", "covered", "aria", "inert"})
            QTest::addRow("password trap: %s", trap)
                << QStringLiteral("{site}/traps.html?trap=%1").arg(QString::fromLatin1(trap)) << none
                << intoLogin << loggedIn;
        // The same page as the offscreen row above, but here the bookmark names the trap itself.
        // The login then stops with a message instead of turning to the other password field.
        QTest::newRow("stored identifier naming a trap")
            << "{site}/traps.html?trap=offscreen" << Login{"login", "trap", "0", "", "", ""} << QStringList()
            << QStringLiteral("书签记下的登录框是一个看不见、无法输入的输入框，未自动登录");
        QTest::newRow("login form in a shadow root")
            << "{site}/shadow.html" << none << QStringList{"/submit?user=zhang&pw=secret"} << loggedIn;
        QTest::newRow("formless login sent by the page's script")
            << "{site}/formless.html" << none << QStringList{"/submit?user=zhang&pass=secret"} << loggedIn;
        // The button is pressed, but no request follows, so the status may report only that the
        // fields were filled.
        QTest::newRow("formless login whose button sends nothing")
            << "{site}/formless.html?send=no" << none << QStringList()
            << QStringLiteral("已填写登录信息，未看到提交");
        // The request did go out; the failure is read from the page afterwards, and the site's own
        // message is quoted in the status.
        QTest::newRow("formless login answered with an error beside the form")
            << "{site}/formless.html?answer=wrong" << none << QStringList{"/submit?user=zhang&pass=secret"}
            << QStringLiteral("登录未成功：网站再次显示了登录框（网站提示：账号或密码错误）");
        // With no answer from the site the status claims neither success nor failure, only that
        // the login was submitted.
        QTest::newRow("formless login not answered yet")
            << "{site}/formless.html?answer=none" << none << QStringList{"/submit?user=zhang&pass=secret"}
            << QStringLiteral("已提交登录信息");
        // The page itself lives under "/submit", so Sent keeps its first loading as well as the
        // submission: two entries.
        QTest::newRow("the login form again after a wrong password")
            << "{site}/submit/again.html" << none
            << QStringList{"/submit/again.html", "/submit/again.html?user=zhang&pw=secret"}
            << QStringLiteral("登录未成功：网站再次显示了登录框（网站提示：密码错误，请重新输入）");
        QTest::newRow("QR polling beside a login its agreement box holds back")
            << "{site}/qrpoll.html" << none << QStringList() << QStringLiteral("已填写登录信息，未看到提交");
        // news must stay empty and shown must stay false: neither the newsletter field nor the eye
        // button may be touched.
        QTest::newRow("formless login with a show-password eye and a footer newsletter")
            << "{site}/footer.html" << none << QStringList{"/submit?user=zhang&pass=secret&news=&shown=false"}
            << loggedIn;
        Login noAccount;
        // Login's default account is "zhang", so a bookmark without an account needs it cleared
        // explicitly.
        noAccount.account.clear();
        QTest::newRow("no account stored: the password filled, nothing pressed")
            << "{site}/login.html" << noAccount << QStringList()
            << QStringLiteral("已填写密码，请填写账号后登录");
        Login qqNumber;
        // Digits only, because an input of type=number does not hold a value such as "zhang".
        qqNumber.account = QStringLiteral("10001");
        for (const char* shape : {"type=number", "type=user", "type=username", "ac=nope", "ac=off",
                                  "ac=false", "type=number&ac=nope"})
            QTest::addRow("account field with %s", shape)
                << QStringLiteral("{site}/accounttypes.html?%1").arg(QString::fromLatin1(shape)) << qqNumber
                << QStringList{"/submit?u=10001&pw=secret"} << loggedIn;
        // inputs is a count sent by the page: 2 fits two fields typed into once, while the login
        // waits for the button.
        QTest::newRow("a button that comes late: typed once, pressed when it comes")
            << "{site}/latebutton.html" << none << QStringList{"/submit?user=zhang&pass=secret&inputs=2"}
            << loggedIn;
        QTest::newRow("a text-message form first: its 密码登录 tab pressed")
            << "{site}/tabs.html" << none << QStringList{"/submit?user=zhang&pw=secret"} << loggedIn;
        Login withSecret;
        // The bookmark holds a one-time code secret, yet the run must end by asking the user for
        // the text-message code.
        withSecret.otpSecret = QStringLiteral("JBFHX9CSUMMI2IFV");
        QTest::newRow("a text-message code after the password: never the authenticator's")
            << "{site}/smsflow.html" << withSecret << QStringList{"/submit/smscode.html?user=zhang&pw=secret"}
            << QStringLiteral("请输入短信验证码");
        QTest::newRow("the account step sent, and no password field after it")
            << "{site}/accountonly.html" << none << QStringList{"/submit/unknown.html?u=zhang"}
            << QStringLiteral("已提交账号，网页没有显示密码框，未自动登录");
        // The address has no name in braces, so Expand leaves it unchanged; it leads to neither
        // test server, and no request may be logged.
        QTest::newRow("a page that does not open") << "http://127.0.0.1:1/login.html" << none << QStringList()
                                                   << QStringLiteral("网页打不开，未自动登录");
        QTest::newRow("a label asking to set a password: sign-up")
            << "{site}/newpass.html" << none << QStringList()
            << QStringLiteral("此页只有注册表单，未自动登录");
        // A maxlength of 0 is a real limit that any password exceeds, not a sign that there is
        // none.
        QTest::newRow("password field of maxlength 0")
            << "{site}/nolimit.html" << none << QStringList()
            << QStringLiteral("账号或密码比登录框允许的长度还长，未自动登录");
        // Form values arrive in page order, so user comes last; nick, the field before the
        // password, must stay empty.
        QTest::newRow("account field after the password")
            << "{site}/after.html" << none << QStringList{"/submit?nick=&pw=secret&user=zhang"} << loggedIn;
        // The account is not cut to fit: nothing is sent at all.
        QTest::newRow("account longer than its field takes")
            << "{site}/maxlength.html" << none << QStringList()
            << QStringLiteral("账号或密码比登录框允许的长度还长，未自动登录");
        // The submission leads to a page under "/submit" that asks for a code. One request is
        // expected, as no code is sent without the user.
        QTest::newRow("one-time code asked after the password")
            << "{site}/codeflow.html" << none << QStringList{"/submit/code.html?user=zhang&pw=secret"}
            << QStringLiteral("请输入验证码");
        QTest::newRow("a box per digit asked after the password")
            << "{site}/codeboxes.html" << none << QStringList{"/submit/codeboxes.html?user=zhang&pw=secret"}
            << QStringLiteral("请输入验证码");
    }

    void pageShapes()
    {
        QFETCH(QString, address);
        QFETCH(Login, login);
        QFETCH(QStringList, sent);
        QFETCH(QString, status);
        m_pages.Check(address, login, sent, status);
    }
};

QTEST_MAIN(LoginPageShapesTest)
#include "LoginPageShapesTest.moc"
