/*
 * Drives the password protection of a bookmark collection through the real window and dialogs,
 * then reads the stored column past the vault to see whether a password lies there plain or
 * sealed. Each test makes its own Collection and fills it through Start, which leaves one bookmark
 * without a login and one with the password pw. Protection is then switched, by
 * PasswordProtectionDialog or on the Vault itself, and a further c.Start() plays the next run of
 * the program. Prompts, messages and answers go through c.services, so an answer has to be queued
 * before the click that needs it.
 */
#include "AccountDialog.h"
#include "Collection.h"
#include "DatabaseBackup.h"
#include "FrozenKeyring.h"
#include "OneTimeCodeFields.h"
#include "PasswordProtectionDialog.h"
#include "Requirement.h"
#include "SealedText.h"
#include "StorageNames.h"
#include "WindowProbes.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

// The column "typed" of primaryPasswordAskedWhenFirstNeeded has this type. QTest stores and
// fetches data columns through the meta-type system, which therefore has to know it.
Q_DECLARE_METATYPE(QList<std::optional<QString>>)

namespace {

const QString Primary = QStringLiteral("主密码123");
// Keeps the key derivation short in tests that just need some primary password.
// primaryPasswordCheckedBesideTheWindow replaces it, because there the check has to take time.
const PrimaryPasswordCost Cheap{1, 8192};

// 工作: 邮箱 (no login), 网银 (account li, password pw).
MainWindow& Start(Collection& c)
{
    c.Seed({QStringLiteral("工作")},
           {{QStringLiteral("邮箱"), QStringLiteral("https://mail.cn/"), QStringLiteral("工作"), {}, {}}});
    // The login is written by SQL before the window starts, so its password is stored as the plain
    // text pw. It is the second bookmark, which is why the tests open row 1 to reach it and row 0
    // to reach the one without a login.
    c.Execute(
        QStringLiteral("insert into 网址 values (null, '网银', 'https://bank.cn/', '工作', '', 'li', 'pw', "
                       "'u', 'p', '3', 'go', '1', '链接', '', null)"));
    // Category 0 is 工作, which holds both bookmarks, so both are listed as soon as the window is
    // up.
    c.WriteSettings("[记录]\n当前分类=0\n");
    MainWindow& w = c.Start();
    // Has to be set before a test switches to the primary password, since that is when the key is
    // derived for the first time.
    c.Globals().Vault->SetPrimaryPasswordCost(Cheap);
    return w;
}

// Gives the column as it is stored, sealed or not. A NULL comes back as the text <NULL>, and the
// name is put between the SQL quotes as it stands, so callers pass names without a quote in them.
QString StoredPassword(Collection& c, const QString& name = QStringLiteral("网银"))
{
    return c.Select(QStringLiteral("select 密码 from 网址 where 名称='%1'").arg(name)).value(0);
}

// Where the bookmark of that name keeps its sealed values.
SealPlace PlaceOf(Collection& c, const QString& name, const QString& column = Columns::Password)
{
    // A sealed value belongs to one column of one bookmark, told by row ID and address. ID and
    // address are read from the database at the time of the call, so a bookmark just added can be
    // looked up although its ID was given by the insert.
    return {column,
            c.Select(QStringLiteral("select ID from 网址 where 名称='%1'").arg(name)).value(0).toLongLong(),
            c.Select(QStringLiteral("select 地址 from 网址 where 名称='%1'").arg(name)).value(0)};
}

// The passwords a copy of the collection holds, by name.
QStringList PasswordsIn(const QString& path)
{
    QStringList passwords;
    {
        // A connection name of its own keeps this connection apart from the default one and from
        // the one the window works with.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("copy"));
        db.setDatabaseName(path);
        // Options take effect when the connection is opened, so they are set first. Read-only also
        // means that a missing copy is not created by looking at it: the query then yields nothing
        // and the list stays empty.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        db.open();
        // A NULL password fails the comparison with '' just as an empty one does, so 邮箱 drops out
        // and the list holds the login's password alone. The order makes lists comparable.
        QSqlQuery query(QStringLiteral("select 密码 from 网址 where 密码<>'' order by 名称"), db);
        while (query.next())
            passwords.append(query.value(0).toString());
    }
    // Qt wants a connection unused when it is removed, so the block above ends the life of db and
    // query first.
    QSqlDatabase::removeDatabase(QStringLiteral("copy"));
    return passwords;
}

// The dialog shows the selected bookmark, so the row is chosen before the click. click() runs the
// button's handler before it returns: whatever was asked or said while the dialog opened is
// already recorded in c.services when the caller gets the pointer.
AccountDialog* OpenAccountDialog(MainWindow& w, int row)
{
    SelectRows(w, {row});
    w.按钮2->click();
    return w.OpenedAccountDialog();
}

} // namespace

// QTest runs each private slot as a test. One whose name ends in _data supplies the rows for the
// test of the same name, which then runs once for each row.
class PasswordProtectionTest : public QObject {
    Q_OBJECT

private slots:
    // Once the passwords are sealed, the backup (made before with them plain) holds them sealed
    // too; unsealed again, the backup follows.
    void dialogSealsAndRefusesMistypes()
    {
        Collection c;
        MainWindow& w = Start(c);
        const QString backup = c.Path(QStringLiteral("qavex.mdb.bak"));
        // Made by hand while the password is still plain, so a sealed password found in the backup
        // later shows that the dialog made the backup anew.
        QVERIFY(BackUpDatabase(*c.Globals().Database, c.Path(QStringLiteral("qavex.mdb"))));
        QCOMPARE(PasswordsIn(backup), QStringList{"pw"});
        PasswordProtectionDialog d(*c.Globals().Vault, *c.Globals().Database, c.services, &w);
        QVERIFY(d.不保护按钮->isChecked());
        QVERIFY(!d.主密码框->isEnabled());

        d.主密码按钮->setChecked(true);
        QVERIFY(d.主密码框->isEnabled());
        d.主密码框->setText(Primary);
        d.确认密码框->setText(Primary + u'x');
        d.确定按钮->click();
        QCOMPARE(c.services.messages.value(0).text, QStringLiteral("两次输入的主密码不一致"));
        QCOMPARE(StoredPassword(c), QStringLiteral("pw"));
        // result() is 0, the value of Rejected, until a dialog is accepted. So the mismatch left
        // the dialog unaccepted, and the same object can take the corrected entry below.
        QCOMPARE(d.result(), int(QDialog::Rejected));

        d.确认密码框->setText(Primary);
        d.确定按钮->click();
        QCOMPARE(c.services.messages.value(1).text,
                 QStringLiteral("密码保护已改为“主密码”。\n备份（qavex.mdb.bak）已按新的密码保护重新制作。"));
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QVERIFY(IsSealedText(StoredPassword(c)));
        // The backup holds the very same sealed text as the live database, character for
        // character.
        QCOMPARE(PasswordsIn(backup), QStringList{StoredPassword(c)});
        // Qt reports the owner's rights twice, as Owner and as User bits. The mask drops the Owner
        // bits and keeps user, group and others, so equality means read and write for the user and
        // nothing for anyone else.
        QCOMPARE(QFile::permissions(backup) & 0x0FFF, QFileDevice::ReadUser | QFileDevice::WriteUser);
        // A bookmark without a password keeps its NULL; nothing is sealed in its place.
        QCOMPARE(StoredPassword(c, QStringLiteral("邮箱")), QStringLiteral("<NULL>"));

        // Back to plain: the vault is unlocked this run, nothing is asked.
        PasswordProtectionDialog back(*c.Globals().Vault, *c.Globals().Database, c.services, &w);
        QVERIFY(back.主密码按钮->isChecked());
        // The change-password hint comes and goes with the choice; nothing moves for it, so a
        // second click lands where the first one did.
        back.show();
        // Positions are settled once the window is laid out and exposed; taken earlier, they could
        // change for reasons of their own.
        QVERIFY(QTest::qWaitForWindowExposed(&back));
        const auto places = [&back] {
            // pos() is relative to the parent widget, so 确定 is mapped to the dialog to notice a
            // move of any container around it as well.
            return QList<QPoint>{back.不保护按钮->pos(), back.密钥环按钮->pos(), back.主密码按钮->pos(),
                                 back.确定按钮->mapTo(&back, QPoint())};
        };
        const QList<QPoint> before = places();
        back.不保护按钮->setChecked(true);
        // A new layout is posted as an event. Without this turn the places would be compared
        // before anything had the chance to move.
        QCoreApplication::processEvents();
        QCOMPARE(places(), before);
        back.确定按钮->click();
        QCOMPARE(StoredPassword(c), QStringLiteral("pw"));
        QCOMPARE(PasswordsIn(backup), QStringList{"pw"});
        QVERIFY(c.services.passwordPrompts.isEmpty());
    }

    void primaryPasswordAskedWhenFirstNeeded_data()
    {
        QTest::addColumn<QList<std::optional<QString>>>("typed");
        QTest::addColumn<QStringList>("prompts");
        QTest::addColumn<QString>("message");
        const QString first = QStringLiteral("请输入主密码：");
        const QString again = QStringLiteral("主密码不正确，请重新输入：");
        const std::optional<QString> wrong = QStringLiteral("猜的");
        QTest::newRow("right") << QList<std::optional<QString>>{Primary} << QStringList{first} << QString();
        QTest::newRow("wrong, then right")
            << QList<std::optional<QString>>{wrong, Primary} << QStringList{first, again} << QString();
        // The third wrong answer ends the asking and is the one case with a message; giving up by
        // cancelling is met with silence.
        QTest::newRow("wrong three times")
            << QList<std::optional<QString>>{wrong, wrong, wrong} << QStringList{first, again, again}
            << QStringLiteral("主密码不正确");
        QTest::newRow("wrong, then cancelled")
            << QList<std::optional<QString>>{wrong, std::nullopt} << QStringList{first, again} << QString();
        QTest::newRow("cancelled") << QList<std::optional<QString>>{std::nullopt} << QStringList{first}
                                   << QString();
    }

    // Never at start; once, when the account dialog shows the password. Without it the box stays
    // locked and 修改 keeps the stored value.
    void primaryPasswordAskedWhenFirstNeeded()
    {
        QFETCH(QList<std::optional<QString>>, typed);
        QFETCH(QStringList, prompts);
        QFETCH(QString, message);
        // True for the rows in which the right password is among the answers, and so chooses which
        // half of the checks below applies.
        const bool unlocks = typed.contains(std::optional<QString>(Primary));
        Collection c;
        Start(c);
        // Stored before the switch, so that the secret is sealed along with the password and the
        // dialog has something locked to tell about.
        c.Execute(QStringLiteral("update 网址 set 动态验证码密钥='JBSWY3DPEHPK3PXP' where 名称='网银'"));
        QCOMPARE(c.Globals().Vault->SwitchTo(PasswordProtection::PrimaryPassword, Primary), VaultError::None);
        const QString sealed = StoredPassword(c);
        MainWindow& w = c.Start();
        QVERIFY(c.services.passwordPrompts.isEmpty());

        // Each row queues exactly one answer for each prompt it expects. An empty optional stands
        // for a cancelled prompt.
        for (const std::optional<QString>& answer : typed)
            c.services.passwordAnswers.enqueue(answer);
        AccountDialog* d = OpenAccountDialog(w, 1);
        QCOMPARE(c.services.passwordPrompts, prompts);
        // value(0) of an empty list is a default entry with an empty text, so an empty expected
        // message means that nothing was said.
        QCOMPARE(c.services.messages.value(0).text, message);
        // Going to another bookmark and back must not ask again, whether the password was given,
        // mistyped or refused.
        SelectRows(w, {0});
        SelectRows(w, {1});
        QCOMPARE(c.services.passwordPrompts.size(), prompts.size());

        if (unlocks) {
            QCOMPARE(d->密码框->text(), QStringLiteral("pw"));
            d->密码框->setText(QStringLiteral("新密码"));
            d->按钮1->click();
            QVERIFY(IsSealedText(StoredPassword(c)));
            QCOMPARE(c.Globals().Vault->Open(StoredPassword(c), PlaceOf(c, QStringLiteral("网银"))),
                     QStringLiteral("新密码"));
        } else {
            QVERIFY(!d->密码框->isEnabled());
            QCOMPARE(d->密码框->text(), QString());
            QCOMPARE(d->密码框->placeholderText(), QStringLiteral("未解锁"));
            // A secret is stored: locked, not missing.
            QCOMPARE(d->OneTimeCode->剩余时间框->text(), QStringLiteral("密钥已加密，请先输入主密码"));
            d->备注框->setText(QStringLiteral("改了备注"));
            d->按钮1->click();
            QCOMPARE(c.Select(QStringLiteral("select 备注 from 网址 where 名称='网银'")),
                     QStringList{"改了备注"});
            // Compared with the whole sealed text from before: the empty locked box has neither
            // cleared the password nor caused it to be sealed anew.
            QCOMPARE(StoredPassword(c), sealed);
        }
    }

    // Adding a bookmark with a login under protection stores no plain password.
    void addedLoginIsSealed()
    {
        Collection c;
        MainWindow& w = Start(c);
        QCOMPARE(c.Globals().Vault->SwitchTo(PasswordProtection::PrimaryPassword, Primary), VaultError::None);
        // Opened on 网银, whose fields are then written over; 按钮3 adds a new bookmark from them,
        // where 按钮1 would change this one.
        AccountDialog* d = OpenAccountDialog(w, 1);
        d->站名框->setText(QStringLiteral("新站"));
        d->地址框->setText(QStringLiteral("https://new.cn/"));
        d->密码框->setText(QStringLiteral("新站密码"));
        d->按钮3->click();
        const QString stored = StoredPassword(c, QStringLiteral("新站"));
        QVERIFY2(IsSealedText(stored), qPrintable(stored));
        // The row ID exists once the row is stored, so opening it here shows that the value was
        // sealed for the ID the bookmark really got.
        QCOMPARE(c.Globals().Vault->Open(stored, PlaceOf(c, QStringLiteral("新站"))),
                 QStringLiteral("新站密码"));
    }

    // A sealed secret added in the dialog stays sealed; one changed behind qavex is said when its
    // bookmark is shown, its box stays locked, and 修改 keeps what the database holds.
    void sealedSecretInTheDialog()
    {
        Collection c;
        MainWindow& w = Start(c);
        QCOMPARE(c.Globals().Vault->SwitchTo(PasswordProtection::PrimaryPassword, Primary), VaultError::None);
        AccountDialog* d = OpenAccountDialog(w, 1);
        d->站名框->setText(QStringLiteral("新站"));
        d->地址框->setText(QStringLiteral("https://new.cn/"));
        d->OneTimeCode->动态码密钥框->setText(QStringLiteral("JBSWY3DPEHPK3PXP"));
        d->按钮3->click();
        const auto storedSecret = [&](const QString& name) {
            return c.Select(QStringLiteral("select 动态验证码密钥 from 网址 where 名称='%1'").arg(name))
                .value(0);
        };
        QVERIFY2(IsSealedText(storedSecret(QStringLiteral("新站"))),
                 qPrintable(storedSecret(QStringLiteral("新站"))));
        QCOMPARE(c.Globals().Vault->Open(storedSecret(QStringLiteral("新站")),
                                         PlaceOf(c, QStringLiteral("新站"), Columns::OtpSecret)),
                 QStringLiteral("JBSWY3DPEHPK3PXP"));

        // Puts AAAA in place of characters 21 to 24: the first 20 stay, and the rest goes on from
        // the 25th. Beginning and length are unchanged, so the value still looks sealed but no
        // longer opens.
        c.Execute(
            QStringLiteral("update 网址 set 动态验证码密钥 = substr(动态验证码密钥, 1, 20) || 'AAAA' || "
                           "substr(动态验证码密钥, 25) where 名称='新站'"));
        const QString changed = storedSecret(QStringLiteral("新站"));
        const QString password = StoredPassword(c, QStringLiteral("新站"));
        // Drops what was said while adding, so the count below covers the selection alone.
        c.services.messages.clear();
        // 新站 is the third bookmark of the category, hence row 2. The open dialog follows the
        // selection of the window.
        SelectRows(w, {2});
        for (const auto& m : c.services.messages)
            qDebug() << m.text;
        QCOMPARE(c.services.messages.size(), 1);
        // A changed byte and a value moved from another bookmark look alike: neither is of this one.
        QCOMPARE(c.services.messages[0].text, QStringLiteral("此书签的密码与网址不符，已拒绝使用"));
        QVERIFY(!d->OneTimeCode->动态码密钥框->isEnabled());
        d->按钮1->click();
        QCOMPARE(c.services.messages.last().text, QStringLiteral("修改成功"));
        QCOMPARE(storedSecret(QStringLiteral("新站")), changed);
        QCOMPARE(StoredPassword(c, QStringLiteral("新站")), password);
    }

    void keyringOpensWithoutAsking()
    {
        Collection c;
        MainWindow& first = Start(c);
        {
            PasswordProtectionDialog d(*c.Globals().Vault, *c.Globals().Database, c.services, &first);
            d.密钥环按钮->setChecked(true);
            d.确定按钮->click();
        }
        QCOMPARE(
            c.services.messages.value(0).text,
            QStringLiteral("密码保护已改为“系统密钥环”。\n备份（qavex.mdb.bak）已按新的密码保护重新制作。"));
        QVERIFY(IsSealedText(StoredPassword(c)));

        MainWindow& w = c.Start();
        AccountDialog* opened = OpenAccountDialog(w, 1);
        QCOMPARE(opened->密码框->text(), QStringLiteral("pw"));
        QVERIFY(c.services.passwordPrompts.isEmpty());
        // The messages are kept across the runs of one Collection, so the one counted here is
        // still that of the switch; opening the password added none.
        QCOMPARE(c.services.messages.size(), 1);

        // The key gone from the keyring: said so, the password kept as it is.
        const QString item = c.Select(QStringLiteral("select 密钥环项 from 密码保护")).value(0);
        QVERIFY(SystemKeyring().Remove(item).ok);
        MainWindow& later = c.Start();
        AccountDialog* locked = OpenAccountDialog(later, 1);
        QCOMPARE(c.services.messages.value(1).text,
                 QStringLiteral("系统密钥环中没有这个收藏的密钥，加密的密码无法使用。"));
        QVERIFY(!locked->密码框->isEnabled());
    }

    // A Secret Service that does not answer holds nothing: the wait shows progress and takes 取消,
    // which leaves the password locked and the collection as it was, with nothing said; once the
    // service answers again, the password opens.
    void slowKeyringTakesCancel()
    {
        Collection c;
        Start(c);
        QCOMPARE(c.Globals().Vault->SwitchTo(PasswordProtection::Keyring), VaultError::None);
        const QString sealed = StoredPassword(c);
        MainWindow& w = c.Start();
        {
            FrozenKeyring frozen;
            QAVEX_REQUIRE(frozen.Frozen(), QStringLiteral("no Secret Service on the session bus"));
            CancelProgressLater cancel;
            LoopTurns loop;
            // Does not return until the wait is cancelled, so the frozen service, the canceller
            // and the turn counter all have to exist before it.
            AccountDialog* locked = OpenAccountDialog(w, 1);
            QCOMPARE(cancel.shown, 1);
            QVERIFY(loop.turns >= 3);
            QVERIFY(c.services.messages.isEmpty());
            QVERIFY(!locked->密码框->isEnabled());
            locked->reject();
            // The window must have let go of the locked dialog before the next opening, or that
            // could hand back the same one.
            QTRY_VERIFY(!w.OpenedAccountDialog());
        }
        QCOMPARE(StoredPassword(c), sealed);
        // The same window, with no new start: a wait given up earlier does not stop the next
        // opening from asking the keyring again.
        AccountDialog* opened = OpenAccountDialog(w, 1);
        QCOMPARE(opened->密码框->text(), QStringLiteral("pw"));
        QVERIFY(c.services.messages.isEmpty());
    }

    void primaryPasswordCheckedBesideTheWindow_data()
    {
        QTest::addColumn<bool>("givenUp");
        QTest::newRow("checked") << false;
        QTest::newRow("given up with 取消") << true;
    }

    // Argon2 at its real cost (a quarter of a gigabyte, most of a second) runs beside the window:
    // the window goes on turning, shows progress and takes 取消.
    void primaryPasswordCheckedBesideTheWindow()
    {
        QFETCH(bool, givenUp);
        Collection c;
        Start(c);
        // Set before SwitchTo, so that the key is made at the real cost and checking the password
        // later takes as long.
        c.Globals().Vault->SetPrimaryPasswordCost(PrimaryPasswordCost::Moderate());
        QCOMPARE(c.Globals().Vault->SwitchTo(PasswordProtection::PrimaryPassword, Primary), VaultError::None);
        MainWindow& w = c.Start();
        // With no delay the progress appears at once, even on a machine that finishes the check
        // quickly.
        w.SetProgressDelay(0);
        c.services.passwordAnswers.enqueue(Primary);
        // Exists in the given-up row alone; in the other one nothing presses 取消 and the check runs
        // to its end.
        std::optional<CancelProgressLater> cancel;
        if (givenUp)
            cancel.emplace(300, QStringLiteral("正在核对主密码……"));
        LoopTurns loop;
        AccountDialog* d = OpenAccountDialog(w, 1);
        QVERIFY(loop.turns >= 3);
        QCOMPARE(c.services.passwordPrompts.size(), 1);
        QVERIFY(c.services.messages.isEmpty());
        if (givenUp) {
            QCOMPARE(cancel->shown, 1);
            QVERIFY(!d->密码框->isEnabled());
            QVERIFY(!c.Globals().Vault->IsUnlocked());
        } else {
            QCOMPARE(d->密码框->text(), QStringLiteral("pw"));
        }
    }

    void mergedOldPasswordsAreSealed()
    {
        const QString fixture = QStringLiteral(QAVEX_SHARED_DIR "/fixtures/legacy/qavex.mdb");
        QAVEX_REQUIRE(QFile::exists(fixture),
                      QStringLiteral("the legacy fixtures are not beside the project"));
        Collection c;
        MainWindow& w = Start(c);
        QCOMPARE(c.Globals().Vault->SwitchTo(PasswordProtection::PrimaryPassword, Primary), VaultError::None);
        // The answer to the file dialog is queued first, because choosing the menu item asks for
        // the file straight away.
        c.services.fileAnswers.enqueue(fixture);
        Choose(w, QStringLiteral("导入数据"));
        QVERIFY(c.services.messages.value(0).text.startsWith(QStringLiteral("已合并旧版数据库：网址 4 个")));
        const QString stored = StoredPassword(c, QStringLiteral("企业邮箱"));
        QVERIFY2(IsSealedText(stored), qPrintable(stored));
        // The old password holds a single quote, a double quote and Chinese characters, and has to
        // come through merging and sealing unchanged.
        QCOMPARE(c.Globals().Vault->Open(stored, PlaceOf(c, QStringLiteral("企业邮箱"))),
                 QStringLiteral("p'w\"d密码"));
    }
};

QTEST_MAIN(PasswordProtectionTest)
#include "PasswordProtectionTest.moc"
