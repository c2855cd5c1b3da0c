/*
 * Works the account dialog as a user would, inside a whole main window that runs over a small
 * prepared collection. Start() stores two bookmarks, selects the first and opens the dialog. Tests
 * then fill fields, select other rows and press 按钮3 to add or 按钮1 to modify. They check three
 * places: the messages recorded in c.services, the window's list, and the database through SQL.
 * The one-time code tests also use pyotp and qrencode, so that codes and pictures come from a
 * source other than the program itself.
 */
#include "AccountDialog.h"
#include "BookmarkListModel.h"
#include "Collection.h"
#include "OneTimeCodeFields.h"
#include "OtpSite.h"
#include "Requirement.h"
#include "WindowProbes.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

void Fill(AccountDialog& d, const QStringList& values)
{
    // Position is what links a value to its field: name, address, category, remark, account,
    // password, and the identifiers of the account and password fields. Slot 2 is null because the
    // category is a combo box, set after the loop. The list must have eight entries.
    QLineEdit* edits[] = {d.站名框, d.地址框, nullptr,      d.备注框,
                          d.账号框, d.密码框, d.账号标识框, d.密码标识框};
    for (int i = 0; i < 8; ++i) {
        if (edits[i])
            edits[i]->setText(values[i]);
    }
    // The category box is editable, so a category that isn't in its list, such as 社区, is accepted
    // as typed.
    d.类型框->setCurrentText(values[2]);
}

} // namespace

class AccountDialogTest : public QObject {
    Q_OBJECT

private:
    // 工作: 邮箱 (no login data), 网银 (login data with type digits 3 and 1).
    static MainWindow& Start(Collection& c)
    {
        c.Seed({QStringLiteral("工作")}, {{QStringLiteral("邮箱"),
                                           QStringLiteral("https://mail.cn/"),
                                           QStringLiteral("工作"),
                                           QStringLiteral("注"),
                                           {}}});
        // Inserted by SQL because this row needs login data. The values go by column position:
        // account li, password pw, identifiers u and p, kind 3, button identifier go, button kind
        // 1, control 链接. A change to the table's columns means changing this statement too.
        c.Execute(QStringLiteral(
            "insert into 网址 values (null, '网银', 'https://bank.cn/', '工作', '', 'li', 'pw', "
            "'u', 'p', '3', 'go', '1', '链接', '', null)"));
        // Written before the window starts, so that it comes up with the first category, 工作, which
        // holds both bookmarks.
        c.WriteSettings("[记录]\n当前分类=0\n");
        MainWindow& w = c.Start();
        // The row is selected before the button is pressed because the dialog opens on the current
        // bookmark, here 邮箱.
        SelectRows(w, {0});
        w.按钮2->click();
        return w;
    }

private slots:
    void tabFollowsTheLayout()
    {
        Collection c;
        MainWindow& w = Start(c);
        w.show();
        AccountDialog* d = w.OpenedAccountDialog();
        d->activateWindow();
        // focusWidget() gives null while no window of the application is active, so the test waits
        // before it touches the focus.
        QVERIFY(QTest::qWaitForWindowActive(d));
        d->站名框->setFocus();
        QStringList visited{QApplication::focusWidget()->objectName()};
        // 17 presses of Tab after the starting field make 18 stops, the length of the list below.
        // The copy button isn't among them: with no secret set it is disabled, and Tab passes over
        // disabled widgets.
        for (int i = 0; i < 17; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            // An editable box's line edit has the focus on the box's behalf.
            QWidget* focused = QApplication::focusWidget();
            if (focused->parentWidget() == d->类型框)
                focused = d->类型框;
            visited.append(focused->objectName());
        }
        QCOMPARE(visited,
                 (QStringList{"站名框", "地址框", "类型框", "备注框", "账号框", "密码框", "显示密码",
                              "账号标识框", "密码标识框", "标识类型框", "按钮标识框", "标识类型框1",
                              "控件类型框", "动态码密钥框", "显示密钥", "读取图片按钮", "按钮3", "按钮1"}));
    }

    void opensOnTheCurrentBookmark()
    {
        Collection c;
        MainWindow& w = Start(c);
        AccountDialog* d = w.OpenedAccountDialog();
        QVERIFY(d);
        QCOMPARE(d->windowTitle(), QStringLiteral("添加新网站账号信息"));
        QCOMPARE(d->站名框->text(), QStringLiteral("邮箱"));
        QCOMPARE(d->类型框->currentText(), QStringLiteral("工作"));
        QCOMPARE(d->备注框->text(), QStringLiteral("注"));
        QVERIFY(d->账号框->text().isEmpty());
        // A bookmark without login data still shows kind 0 in both boxes, but no control type at
        // all, which is index -1.
        QCOMPARE(d->标识类型框->currentText(), QStringLiteral("0、ID"));
        QCOMPARE(d->标识类型框1->currentText(), QStringLiteral("0、ID"));
        QCOMPARE(d->控件类型框->currentIndex(), -1);
        QCOMPARE(d->密码框->echoMode(), QLineEdit::Password);
        d->显示密码->click();
        QCOMPARE(d->密码框->echoMode(), QLineEdit::Normal);

        // While it is open, choosing a row loads the dialog, not the entry panel.
        w.网站名框->clear();
        SelectRows(w, {1});
        QCOMPARE(d->站名框->text(), QStringLiteral("网银"));
        QCOMPARE(d->密码框->text(), QStringLiteral("pw"));
        // The stored digit 3 is shown as "3、索引", and 1 as "1、名称".
        QCOMPARE(d->标识类型框->currentText(), QStringLiteral("3、索引"));
        QCOMPARE(d->标识类型框1->currentText(), QStringLiteral("1、名称"));
        QCOMPARE(d->控件类型框->currentText(), QStringLiteral("链接"));
        QVERIFY(w.网站名框->text().isEmpty());
    }

    void modifyUnchangedKeepsTheDigits()
    {
        Collection c;
        MainWindow& w = Start(c);
        SelectRows(w, {1});
        w.OpenedAccountDialog()->按钮1->click();
        QCOMPARE(c.services.messages.size(), 1);
        QCOMPARE(c.services.messages[0].text, QStringLiteral("修改成功"));
        QCOMPARE(c.services.messages[0].icon, MessageStyle::InformationIcon);
        // The boxes show texts such as "3、索引", but only the digit may go back into the database.
        // Joined without separators, li, pw, u, p, 3, go, 1 and 链接 give the text expected here.
        QCOMPARE(c.Select(QStringLiteral(
                     "select 账号||密码||账号标识||密码标识||标识类型||按钮标识||按钮标识类型||控件类型 "
                     "from 网址 where 名称='网银'")),
                 QStringList{"lipwup3go1链接"});
    }

    void modifyWithANewCategoryTakesTheRowOff()
    {
        Collection c;
        MainWindow& w = Start(c);
        AccountDialog* d = w.OpenedAccountDialog();
        // 私人 doesn't exist yet, so saving also creates it, placed before the closing entry 显示全部.
        // The window still shows 工作, so the bookmark disappears from the list though it stays in
        // the database.
        d->类型框->setCurrentText(QStringLiteral("私人"));
        d->账号框->setText(QStringLiteral("me"));
        d->按钮1->click();
        QCOMPARE(Names(w), QStringList{"网银"});
        QCOMPARE(CategoryEntries(w), (QStringList{"工作", "私人", "显示全部"}));
        QCOMPARE(c.Select(QStringLiteral("select 账号 from 网址 where 分类='私人'")), QStringList{"me"});
    }

    void addRefusals_data()
    {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("icon");
        // Each row breaks one rule and keeps the others, so the message can only come from that
        // rule. The values follow the order that Fill expects, and 0 stands for a message without
        // an icon.
        QTest::newRow("no category") << QStringList{"站", "https://n.cn/", "", "", "a", "p", "", ""}
                                     << "请输入网站名称、地址和分类！" << 0;
        QTest::newRow("no password") << QStringList{"站", "https://n.cn/", "工作", "", "a", "", "", ""}
                                     << "请输入帐号和密码。如果是邮箱账号，不要填后缀。" << 0;
        // The name is new but the address already belongs to 网银, so it is the address that decides
        // what counts as a duplicate.
        QTest::newRow("address stored") << QStringList{"站", "https://bank.cn/", "工作", "", "a", "p", "", ""}
                                        << "此网址已经收藏过" << int(MessageStyle::ErrorIcon);
    }

    void addRefusals()
    {
        QFETCH(QStringList, values);
        QFETCH(QString, text);
        QFETCH(int, icon);
        Collection c;
        MainWindow& w = Start(c);
        AccountDialog* d = w.OpenedAccountDialog();
        Fill(*d, values);
        d->按钮3->click();
        QCOMPARE(c.services.messages.size(), 1);
        QCOMPARE(c.services.messages[0].text, text);
        QCOMPARE(c.services.messages[0].icon, icon);
        // Two is the number of bookmarks that Start() stored, so nothing was added.
        QCOMPARE(c.Select(QStringLiteral("select count(*) from 网址")), QStringList{"2"});
    }

    // The dialog's code is the one the site's own check (pyotp) takes; it is copied as shown, and the
    // secret is stored as typed and shown again with its bookmark.
    void secretShowsTheCodeOfTheMoment()
    {
        QAVEX_REQUIRE(PyOtp::Missing().isEmpty(), PyOtp::Missing());
        Collection c;
        MainWindow& w = Start(c);
        AccountDialog* d = w.OpenedAccountDialog();
        OneTimeCodeFields& otp = *d->OneTimeCode;
        QCOMPARE(otp.剩余时间框->text(), QStringLiteral("未设置密钥"));
        QVERIFY(!otp.复制按钮->isEnabled());
        Fill(*d, {"论坛", "https://bbs.cn/", "社区", "", "zhang", "pw", "", ""});
        // Typed in lower case and in groups of four, as sites often show it. The code is computed
        // as for JBSWY3DPEHPK3PXP, while the field and the database keep the text as typed.
        otp.动态码密钥框->setText(QStringLiteral("jbsw y3dp ehpk 3pxp"));
        const QString code = otp.验证码框->text();
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{6}$")).match(code).hasMatch(), qPrintable(code));
        QVERIFY(
            QRegularExpression(QStringLiteral("^还剩 \\d+ 秒$")).match(otp.剩余时间框->text()).hasMatch());
        // Within its last second the code may have moved on by the time pyotp looks.
        QVERIFY(PyOtp::Accepts(QStringLiteral("JBFHX9CSUMMI2IFV"), code) ||
                PyOtp::Accepts(QStringLiteral("JBFHX9CSUMMI2IFV"), otp.验证码框->text()));
        otp.复制按钮->click();
        // Only the length is compared, because a new code may have begun since the one read above.
        QCOMPARE(QGuiApplication::clipboard()->text().size(), 6);
        QCOMPARE(otp.复制按钮->text(), QStringLiteral("已复制"));
        // The caption returns to 复制 by itself after a while, so this waits for it, up to the
        // default limit of QTRY_COMPARE.
        QTRY_COMPARE(otp.复制按钮->text(), QStringLiteral("复制"));

        d->按钮3->click();
        QVERIFY(c.services.messages.isEmpty());
        QCOMPARE(c.Select(QStringLiteral("select 动态验证码密钥 from 网址 where 名称='论坛'")),
                 QStringList{"jbsw y3dp ehpk 3pxp"});
        // A bookmark without a secret must empty the field. Otherwise the secret of the one shown
        // before could be saved with the wrong bookmark.
        SelectRows(w, {0});
        QVERIFY(otp.动态码密钥框->text().isEmpty());
        // The added bookmark is at the end of the list, after the two from Start().
        SelectRows(w, {2});
        QCOMPARE(otp.动态码密钥框->text(), QStringLiteral("jbsw y3dp ehpk 3pxp"));
        // A stored secret typed into stays whole, hidden until 显示 is pressed.
        QCOMPARE(otp.动态码密钥框->echoMode(), QLineEdit::Password);
        otp.动态码密钥框->setFocus();
        // Moves the cursor to the end without selecting, so that the key is appended and replaces
        // nothing.
        otp.动态码密钥框->end(false);
        QTest::keyClick(otp.动态码密钥框, Qt::Key_A);
        QCOMPARE(otp.动态码密钥框->text(), QStringLiteral("jbsw y3dp ehpk 3pxpa"));
        otp.显示密钥->click();
        QCOMPARE(otp.动态码密钥框->echoMode(), QLineEdit::Normal);
    }

    void secretThatMakesNoCodesIsNotStored_data()
    {
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QString>("text");
        // The other rows use a sound Base32 key and get just one part of the address wrong, so
        // each message belongs to one cause.
        QTest::newRow("not Base32")
            << "abc!123"
            << "动态验证码密钥不是有效的 Base32 密钥：只能含字母 A-Z、数字 2-7（可有空格）。";
        QTest::newRow("counter codes") << "otpauth://hotp/x?secret=JBFHX9CSUMMI2IFV"
                                       << "动态验证码密钥应是以 otpauth://totp/ 开头的地址，或 Base32 密钥。";
        QTest::newRow("MD5") << "otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&algorithm=MD5"
                             << "动态验证码地址中的算法只能是 SHA1、SHA256 或 SHA512。";
        QTest::newRow("ten digits") << "otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&digits=10"
                                    << "动态验证码的位数只能是 6、7 或 8 位。";
    }

    // Neither added nor modified: the message says why, and the collection stays as it was.
    void secretThatMakesNoCodesIsNotStored()
    {
        QFETCH(QString, secret);
        QFETCH(QString, text);
        Collection c;
        MainWindow& w = Start(c);
        AccountDialog* d = w.OpenedAccountDialog();
        Fill(*d, {"论坛", "https://bbs.cn/", "社区", "", "zhang", "pw", "", ""});
        d->OneTimeCode->动态码密钥框->setText(secret);
        // The label judges the secret as soon as it is typed, before any button is pressed. The
        // message box comes only with adding or modifying.
        QCOMPARE(d->OneTimeCode->剩余时间框->text(), QStringLiteral("密钥无效"));
        d->按钮3->click();
        // Choosing the row reloads the dialog and with it the secret field, so the bad secret has
        // to be typed again before 按钮1 is tried.
        SelectRows(w, {1});
        d->OneTimeCode->动态码密钥框->setText(secret);
        d->按钮1->click();
        QCOMPARE(c.services.messages.size(), 2);
        for (const auto& message : c.services.messages) {
            QCOMPARE(message.text, text);
            QCOMPARE(message.icon, MessageStyle::ErrorIcon);
        }
        QCOMPARE(c.Select(QStringLiteral("select count(*) from 网址")), QStringList{"2"});
        QCOMPARE(c.Select(QStringLiteral("select 动态验证码密钥 from 网址 where 名称='网银'")),
                 QStringList{""});
    }

    // A site's QR picture, saved as a file or copied, fills the secret; a picture of no QR code or
    // of another kind of code leaves it as it was and says so.
    void qrPictureFillsTheSecret()
    {
        const QString qrencode = QStandardPaths::findExecutable(QStringLiteral("qrencode"));
        QAVEX_REQUIRE(!qrencode.isEmpty(), QStringLiteral("qrencode (Debian package qrencode)"));
        QTemporaryDir dir;
        const QString address = QStringLiteral("otpauth://totp/网银:li?secret=JBFHX9CSUMMI2IFV&issuer=网银");
        const auto picture = [&](const QString& name, const QString& text) {
            const QString path = dir.filePath(name);
            // execute() returns only when qrencode has finished, so the picture is written by the
            // time its path is used.
            QProcess::execute(qrencode, {QStringLiteral("-o"), path, text});
            return path;
        };
        const QString setUp = picture(QStringLiteral("set-up.png"), address);
        const QString web = picture(QStringLiteral("web.png"), QStringLiteral("https://bank.cn/"));
        const QString bareKey = picture(QStringLiteral("key.png"), QStringLiteral("JBFHX9CSUMMI2IFV"));
        QImage blank(120, 120, QImage::Format_RGB32);
        // An all-white picture loads without trouble but holds no QR code, which separates
        // "nothing found" from "cannot be read".
        blank.fill(Qt::white);
        const QString plain = dir.filePath(QStringLiteral("plain.png"));
        blank.save(plain);

        Collection c;
        MainWindow& w = Start(c);
        OneTimeCodeFields& otp = *w.OpenedAccountDialog()->OneTimeCode;
        // The two menu entries are taken by position, and value() gives null instead of failing
        // when there is none. The texts checked below make sure that the order is the expected
        // one.
        QAction* fromFile = otp.读取图片按钮->menu()->actions().value(0);
        QAction* fromClipboard = otp.读取图片按钮->menu()->actions().value(1);
        QCOMPARE(fromFile->text(), QStringLiteral("图片文件…"));
        QCOMPARE(fromClipboard->text(), QStringLiteral("剪贴板中的图片"));

        // Each trigger takes one path from the queue of answers, in place of a file dialog. The
        // order here fixes the order of the messages: no code, a code of another kind, an
        // unreadable file. The clipboard holding only text makes the fourth.
        for (const QString& path : {plain, web, dir.filePath(QStringLiteral("missing.png"))}) {
            c.services.fileAnswers.enqueue(path);
            fromFile->trigger();
        }
        QGuiApplication::clipboard()->setText(QStringLiteral("text"));
        fromClipboard->trigger();
        QCOMPARE(c.services.messages.size(), 4);
        QCOMPARE(c.services.messages[0].text, QStringLiteral("图片中没有找到二维码。"));
        QCOMPARE(c.services.messages[1].text,
                 QStringLiteral("动态验证码密钥应是以 otpauth://totp/ 开头的地址，或 Base32 密钥。"));
        QVERIFY(c.services.messages[2].text.startsWith(QStringLiteral("无法读取图片：")));
        QCOMPARE(c.services.messages[3].text,
                 QStringLiteral("剪贴板中没有图片。请先复制网站显示的二维码图片。"));
        QVERIFY(otp.动态码密钥框->text().isEmpty());

        c.services.fileAnswers.enqueue(setUp);
        fromFile->trigger();
        QCOMPARE(otp.动态码密钥框->text(), address);
        // Emptied first, so that the address found next can only have come from the clipboard
        // picture.
        otp.动态码密钥框->clear();
        QGuiApplication::clipboard()->setImage(QImage(setUp));
        fromClipboard->trigger();
        QCOMPARE(otp.动态码密钥框->text(), address);
        QCOMPARE(otp.验证码框->text().size(), 6);
        // A QR code of a bare Base32 key, which the message says is fine.
        c.services.fileAnswers.enqueue(bareKey);
        fromFile->trigger();
        QCOMPARE(otp.动态码密钥框->text(), QStringLiteral("JBFHX9CSUMMI2IFV"));
        // Still the four messages from the failures: reading a usable picture says nothing.
        QCOMPARE(c.services.messages.size(), 4);
    }

    void addStoresTheLoginData()
    {
        Collection c;
        MainWindow& w = Start(c);
        AccountDialog* d = w.OpenedAccountDialog();
        // The apostrophe in the password would end a string literal if it were pasted into the SQL
        // statement unescaped, so it has to arrive in the database as it is.
        Fill(*d, {"论坛", "https://bbs.cn/", "社区", "", "zhang", "p'w", "", ""});
        // Index 4 is stored as the digit 4. The button's kind isn't touched and is stored as 0,
        // and index 0 of the control types is stored as its text, 按钮.
        d->标识类型框->setCurrentIndex(4);
        d->控件类型框->setCurrentIndex(0);
        d->按钮3->click();
        QVERIFY(c.services.messages.isEmpty());
        // The new bookmark is shown although its category is 社区, not 工作.
        QCOMPARE(Names(w), (QStringList{"邮箱", "网银", "论坛"}));
        QVERIFY(w.Bookmarks().RowAt(2).hasLogin);
        // In SQL, joining anything with null gives null, so this result also shows that the
        // account identifier left empty was stored as empty text.
        QCOMPARE(c.Select(QStringLiteral(
                     "select 账号||'/'||密码||'/'||账号标识||'/'||标识类型||'/'||按钮标识类型||'/'||控件类型 "
                     "from 网址 where 名称='论坛'")),
                 QStringList{"zhang/p'w//4/0/按钮"});
        QCOMPARE(d->站名框->text(), QStringLiteral("论坛"));
    }
};

QTEST_MAIN(AccountDialogTest)
#include "AccountDialogTest.moc"
