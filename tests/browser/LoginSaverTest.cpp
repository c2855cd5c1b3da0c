/*
 * Checks that a login typed by hand in the browser brings up the save bar, and that the bookmark
 * table changes only after a yes. The tests open a bookmark without a login, submit the page's
 * form through script, answer the bar and read the table back with SQL. They also cover an
 * encrypted store, the choice between two bookmarks of one site, and a site that has no bookmark
 * yet. The opener must stay in scope while the browser reference taken from it is in use.
 */
#include "BookmarkListModel.h"
#include "BookmarkOpener.h"
#include "BrowserWindow.h"
#include "ChangeCategoryDialog.h"
#include "LoginBookmark.h"
#include "LoopbackServer.h"
#include "SaveLoginBar.h"
#include "StorageNames.h"
#include "WebFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWebEngineView>

// A login sent by hand in the browser window is offered for keeping, and kept only on a yes.
class LoginSaverTest : public QObject {
    Q_OBJECT

public:
    static void initMain() { WebFixture::PrepareEngine(); }

private:
    // Both servers run on the local host and differ by port, which is enough to make them separate
    // sites in these tests.
    LoopbackServer m_site{QStringLiteral(QAVEX_TEST_PAGES)};
    LoopbackServer m_otherSite{QStringLiteral(QAVEX_TEST_PAGES)};
    const QString m_login = QStringLiteral("/login.html");

    // The user types into the page and presses its button.
    static void LogInByHand(BrowserWindow& browser, const QString& account, const QString& password)
    {
        // The values are pasted into single-quoted script strings, so an account or password given
        // here must not contain a quote or a backslash.
        browser.网页框->page()->runJavaScript(QStringLiteral("document.getElementById('user').value = '%1';"
                                                             "document.getElementById('pass').value = '%2';"
                                                             "document.getElementById('go').click();")
                                                  .arg(account, password));
        // runJavaScript returns before the click has taken effect, so the helper waits for the
        // submitted page. On a timeout the macro leaves only this helper, and the calling test
        // goes on.
        QTRY_COMPARE(browser.网页框->url().path(), QStringLiteral("/submit"));
    }

    static BrowserWindow& OpenWithoutLogin(BookmarkOpener& opener)
    {
        // Once the page has loaded: the bookmark has no login to wait for.
        opener.OpenSelectedBookmark(1);
        const bool ended = QTest::qWaitFor([&] { return !opener.Browser()->LoginRunning(); }, 30000);
        Q_UNUSED(ended); // a login still running shows in what the page and the status say
        return *opener.Browser();
    }

    // Gives one string per bookmark, its eight login columns joined by seven bars. In SQL, joining
    // a null yields null, so "|||||||" matches only when the columns hold empty strings, as
    // PrepareLoginBookmark writes them.
    QStringList Stored(Collection& c) const
    {
        return c.Select(
            QStringLiteral("select 账号 || '|' || 密码 || '|' || 账号标识 || '|' || 密码标识 || '|' || "
                           "标识类型 || '|' || 按钮标识 || '|' || 按钮标识类型 || '|' || 控件类型 "
                           "from 网址 order by ID"));
    }

private slots:
    void keptOnYesOnly_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QStringList>("stored");
        // The identifiers user, pass and go are not typed by the test; they must be worked out
        // from the page the login was sent from.
        QTest::newRow("yes") << true << QStringList{"zhang|secret|user|pass|0|go|0|按钮"};
        QTest::newRow("no") << false << QStringList{"|||||||"};
    }

    void keptOnYesOnly()
    {
        QFETCH(bool, yes);
        QFETCH(QStringList, stored);
        Collection c;
        // Eight empty strings reach as far as account and password; with fewer, the defaults
        // "zhang" and "secret" would be stored.
        PrepareLoginBookmark(c, m_site.Address(m_login), Login{"", "", "", "", "", "", "", ""},
                             m_site.Address(QStringLiteral("/blank")));
        BookmarkOpener opener(c.window(), c.Globals(), c.services);
        BrowserWindow& browser = OpenWithoutLogin(opener);
        QVERIFY(!browser.保存登录栏->isVisible());

        LogInByHand(browser, QStringLiteral("zhang"), QStringLiteral("secret"));
        QTRY_VERIFY(browser.保存登录栏->isVisible());
        QCOMPARE(browser.保存登录栏->问题->text(), QStringLiteral("是否保存此网站的登录信息？"));
        // The page is not covered by the question: it moves down below it.
        QCOMPARE(browser.网页框->y(), browser.保存登录栏->geometry().bottom() + 1);
        // The offer alone must leave the row untouched; this is read before either button is
        // pressed.
        QCOMPARE(Stored(c), QStringList{"|||||||"});

        (yes ? browser.保存登录栏->按钮_是 : browser.保存登录栏->按钮_否)->click();
        QVERIFY(!browser.保存登录栏->isVisible());
        QCOMPARE(Stored(c), stored);
        // The list shown in the window must agree with the table without a restart.
        QCOMPARE(c.window().Bookmarks().RowAt(0).hasLogin, yes);

        // Asked once: the same login again, kept or declined, is not asked about.
        browser.组合框_地址->setEditText(m_site.Address(m_login));
        browser.GoToAddress();
        QTRY_VERIFY(browser.ReadyState() == 4);
        LogInByHand(browser, QStringLiteral("zhang"), QStringLiteral("secret"));
        // A fixed wait, because a retrying check for "not visible" would pass at once, before a
        // late offer could appear.
        QTest::qWait(300);
        QVERIFY(!browser.保存登录栏->isVisible());
    }

    // Under a primary password: the save asks for it then, and stores the password sealed.
    void protectedLoginIsSealed()
    {
        Collection c;
        PrepareLoginBookmark(c, m_site.Address(m_login), Login{"", "", "", "", "", "", "", ""},
                             m_site.Address(QStringLiteral("/blank")));
        c.Globals().Vault->SetPrimaryPasswordCost({1, 8192});
        // The protection is switched while the stored password is still empty, so the password
        // saved below is the first real one under it.
        QCOMPARE(c.Globals().Vault->SwitchTo(PasswordProtection::PrimaryPassword, QStringLiteral("主密码")),
                 VaultError::None);
        // Starts the window again under the new protection. The row is then selected again,
        // because the opener works on the selected bookmark.
        c.Start();
        SelectRows(c.window(), {0});
        BookmarkOpener opener(c.window(), c.Globals(), c.services);
        BrowserWindow& browser = OpenWithoutLogin(opener);
        LogInByHand(browser, QStringLiteral("zhang"), QStringLiteral("secret"));
        QTRY_VERIFY(browser.保存登录栏->isVisible());
        // Offering to save must not ask for the primary password; only the yes may.
        QVERIFY(c.services.passwordPrompts.isEmpty());
        // Queued before the click, because the prompt is answered while click() is still running.
        c.services.passwordAnswers.enqueue(QStringLiteral("主密码"));
        browser.保存登录栏->按钮_是->click();
        QCOMPARE(c.services.passwordPrompts.size(), 1);
        const QString stored = c.Select(QStringLiteral("select 密码 from 网址")).value(0);
        QVERIFY2(stored.startsWith(QStringLiteral("qvx2:")), qPrintable(stored));
        // Opening needs the same place the value was sealed for: column, row ID and address. The
        // last two are read back from the table.
        const SealPlace place{Columns::Password,
                              c.Select(QStringLiteral("select ID from 网址")).value(0).toLongLong(),
                              c.Select(QStringLiteral("select 地址 from 网址")).value(0)};
        QCOMPARE(c.Globals().Vault->Open(stored, place), QStringLiteral("secret"));
        QCOMPARE(browser.StatusPart(0), QStringLiteral("已保存登录信息"));
    }

    // Of two bookmarks of the site, the login page's own gets the login, even when the other holds
    // the same account already.
    void theLoginPagesBookmarkGetsIt()
    {
        Collection c;
        // Seeds two bookmarks on the same server: the first already has the account "zhang", the
        // second has the login page's address and no account. PrepareLoginBookmark is not used, as
        // it adds only one.
        c.Seed({QStringLiteral("网站")},
               {{QStringLiteral("别的页"),
                 m_site.Address(QStringLiteral("/names.html")),
                 QStringLiteral("网站"),
                 {},
                 QStringLiteral("zhang")},
                {QStringLiteral("登录页"), m_site.Address(m_login), QStringLiteral("网站"), {}, {}}});
        c.WriteSettings(
            QStringLiteral("[记录]\nIE地址=%1\n").arg(m_site.Address(QStringLiteral("/blank"))).toUtf8());
        c.Start();
        SelectRows(c.window(), {1});
        BookmarkOpener opener(c.window(), c.Globals(), c.services);
        BrowserWindow& browser = OpenWithoutLogin(opener);
        LogInByHand(browser, QStringLiteral("zhang"), QStringLiteral("secret"));
        QTRY_VERIFY(browser.保存登录栏->isVisible());
        // The bar names the bookmark it will change before the user agrees.
        QVERIFY(browser.保存登录栏->详情->text().contains(QStringLiteral("登录页")));
        browser.保存登录栏->按钮_是->click();
        // ifnull keeps the first row readable when its password is null; otherwise the whole
        // joined string would be null. Its empty password proves that it was passed over.
        QCOMPARE(c.Select(QStringLiteral("select 名称 || '|' || ifnull(密码, '') from 网址 order by ID")),
                 (QStringList{"别的页|", "登录页|secret"}));
        QCOMPARE(browser.StatusPart(0), QStringLiteral("已保存登录信息"));
    }

    void siteWithoutBookmarkGetsOne()
    {
        Collection c;
        // The only bookmark belongs to the other server, so the page visited next has none of its
        // own.
        PrepareLoginBookmark(c, m_otherSite.Address(m_login), Login{"", "", "", "", "", "", "", ""},
                             m_site.Address(QStringLiteral("/blank")));
        BookmarkOpener opener(c.window(), c.Globals(), c.services);
        BrowserWindow& browser = OpenWithoutLogin(opener);
        browser.组合框_地址->setEditText(m_site.Address(m_login));
        browser.GoToAddress();
        QTRY_VERIFY(browser.ReadyState() == 4);

        LogInByHand(browser, QStringLiteral("li"), QStringLiteral("hidden"));
        QTRY_VERIFY(browser.保存登录栏->isVisible());
        QCOMPARE(browser.保存登录栏->问题->text(),
                 QStringLiteral("此网站还没有书签，是否添加书签并保存登录信息？"));
        // Set up before the click, because the category dialog opens during click() and holds it
        // until the dialog is closed.
        WhenModal([](QWidget* modal) {
            auto* dialog = qobject_cast<ChangeCategoryDialog*>(modal);
            dialog->组合框_类型->setCurrentText(QStringLiteral("登录"));
            dialog->按钮1->click();
        });
        browser.保存登录栏->按钮_是->click();
        // The category chosen in the dialog picks out the new row, as the seeded bookmark is filed
        // under 网站. The address kept is that of the login page, not of the /submit page shown
        // after it.
        QCOMPARE(
            c.Select(QStringLiteral("select 名称 || '|' || 地址 || '|' || 分类 || '|' || 账号 || '|' || 密码 "
                                    "from 网址 where 分类 = '登录'")),
            QStringList{QStringLiteral("登录测试|%1|登录|li|hidden").arg(m_site.Address(m_login))});
    }
};

QTEST_MAIN(LoginSaverTest)
#include "LoginSaverTest.moc"
