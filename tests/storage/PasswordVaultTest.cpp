/*
 * Runs a PasswordVault over real collection files and checks what ends up on disk as well as what
 * the vault returns. NewCollection writes a file in plain text, Vault puts a new vault with a
 * cheap derivation cost over it, Protect switches its mode, and Opened reads the values back. A
 * vault made anew on the same file stands for a later run, which knows just what was saved. The
 * keyring modes need a running system keyring, and two tests need the vault_tool program in the
 * test's own directory.
 */
#include "PasswordVault.h"
#include "DatabaseFile.h"
#include "RecordTable.h"
#include "SealedText.h"
#include "StorageNames.h"

#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

Q_DECLARE_METATYPE(PasswordProtection)
Q_DECLARE_METATYPE(VaultError)

namespace {

// The vaults and the direct removal in keyringThatLostTheKey must use the same service name, or
// the removal would not find the key.
const QString KeyringService = QStringLiteral("qavex-test");
const QString Primary = QStringLiteral("正确的主密码");

// Passwords as a collection holds them: plain, empty, non-ASCII, long, and one of the user's that
// begins like a sealed value.
const QStringList Passwords{QStringLiteral("hunter2-plain"), QString(), QStringLiteral("口令·密码🔑"),
                            QString(300, u'x') + QStringLiteral("tail-of-long"),
                            QStringLiteral("qvx1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA")};

// Authenticator secrets are kept as passwords are; the second one stands beside no password.
const QStringList Secrets{QString(), QStringLiteral("otpauth://totp/站?secret=JBFHX9CSUMMI2IFV"),
                          QStringLiteral("GEZDGNBVGY3TQOJQ"), QString(), QString()};

// The file keeps its text as UTF-16.
QByteArray Utf16(const QString& text)
{
    // A QString holds two bytes for each code unit, so size() * 2 covers surrogate pairs too: the
    // key emoji is two units and gives four bytes. The constructor copies, so the result outlives
    // text.
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// Gives the column as it stands in the file, sealed or not, without a vault. Tests pair entry i
// with PlaceOf(records, i), so both must read the rows in the same order.
QStringList StoredPasswords(RecordTable& records, const QString& column = Columns::Password)
{
    QStringList values;
    for (RecordSet set = records.Query(Tables::Bookmarks, column, {}, {});
         set != 0 && !records.IsAfterLast(set); records.MoveNext(set))
        values.append(records.ReadText(column));
    records.CloseRecordSet();
    return values;
}

// Where the value of row `index` (in stored order) is kept.
SealPlace PlaceOf(RecordTable& records, int index, const QString& column = Columns::Password)
{
    // A sealed value is bound to its column, row ID and address, so one moved to another row does
    // not open. An index past the end gives ID 0 and an empty address, because value() returns a
    // default.
    const QList<QStringList> rows = records.ReadRows(Tables::Bookmarks, {Columns::Id, Columns::Address}, {});
    return {column, rows.value(index).value(0).toLongLong(), rows.value(index).value(1)};
}

} // namespace

class PasswordVaultTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Counts up for the c and the killed files alike, so no name in the shared directory is used
    // twice.
    int m_files = 0;

    QString NewCollection(const QStringList& passwords)
    {
        const QString path = m_dir.filePath(QStringLiteral("c%1.mdb").arg(++m_files));
        RecordTable records;
        // One transaction covers the inserts, which matters for the 100,000 rows of
        // killedWhileSealing. Failure ends the program through qFatal, as QVERIFY needs a function
        // returning void.
        if (!CreateDatabaseFile(path) || !records.Open(path) || !records.BeginTransaction())
            qFatal("cannot make %s", qPrintable(path));
        // Row i is named 站i, and tests find it again by that name. Secrets.value(i) is empty past
        // the fifth row, so larger collections have passwords alone.
        for (int i = 0; i < passwords.size(); ++i)
            records.Insert(Tables::Bookmarks, QStringLiteral("名称,地址,分类,账号,密码,动态验证码密钥"),
                           {QStringLiteral("站%1").arg(i), QStringLiteral("https://s%1.example/").arg(i),
                            QStringLiteral("分类"), QStringLiteral("user%1").arg(i), passwords[i],
                            Secrets.value(i)});
        records.Commit();
        return path;
    }

    static std::unique_ptr<PasswordVault> Vault(RecordTable& records)
    {
        auto vault = std::make_unique<PasswordVault>(records, SystemKeyring(KeyringService, 5000));
        // One pass over 8192 bytes keeps derivation quick. The first row of
        // derivationCostOutOfBounds repeats these two numbers.
        vault->SetPrimaryPasswordCost({1, 8192});
        return vault;
    }

    static QStringList Opened(PasswordVault& vault, RecordTable& records,
                              const QString& column = Columns::Password)
    {
        // Reads the whole column first, then opens value i with the place of row i. A value that
        // fails becomes a marker text, so it shows as a mismatch at its own index instead of
        // shortening the list.
        QStringList plain;
        const QStringList stored = StoredPasswords(records, column);
        for (int i = 0; i < stored.size(); ++i)
            plain.append(
                vault.Open(stored[i], PlaceOf(records, i, column)).value_or(QStringLiteral("<unopened>")));
        return plain;
    }

    static void Protect(PasswordVault& vault, PasswordProtection mode)
    {
        // The password is passed whatever the mode. A failing QCOMPARE returns from this helper
        // alone: the failure is recorded, but the calling test runs on.
        QCOMPARE(vault.SwitchTo(mode, Primary), VaultError::None);
    }

private slots:
    void sealedValuesRoundTrip()
    {
        const SecretBytes key = SecretBytes::Random(SealKeySize);
        const SecretBytes other = SecretBytes::Random(SealKeySize);
        for (const QString& plain : {QString(), QStringLiteral("a"), QStringLiteral("密码🔑")}) {
            const QString sealed = SealText(plain, key);
            QVERIFY(sealed.startsWith(QStringLiteral("qvx1:")));
            QCOMPARE(OpenSealedText(sealed, key), plain);
            QVERIFY(!OpenSealedText(sealed, other));
            QVERIFY(SealText(plain, key) != sealed); // a fresh nonce each time
        }
        QVERIFY(!OpenSealedText(QStringLiteral("qvx1:not base64!"), key));
        // AAAA is valid base64 but decodes to three bytes, too few for a nonce.
        QVERIFY(!OpenSealedText(QStringLiteral("qvx1:AAAA"), key));
    }

    void switchingBetweenModes_data()
    {
        QTest::addColumn<PasswordProtection>("from");
        QTest::addColumn<PasswordProtection>("to");
        const QList<std::pair<const char*, PasswordProtection>> modes{
            {"不保护", PasswordProtection::None},
            {"系统密钥环", PasswordProtection::Keyring},
            {"主密码", PasswordProtection::PrimaryPassword}};
        // Nine rows, three of which name the same mode twice. Where that mode protects, switching
        // to it again must still seal the plain value written in between.
        for (const auto& [fromName, from] : modes)
            for (const auto& [toName, to] : modes)
                QTest::addRow("%s → %s", fromName, toName) << from << to;
    }

    // From every mode to every other, with a plain value an older copy of qavex wrote in between:
    // afterwards every password is in the new form, reads back the same, and a later run with a
    // new vault on the file opens them.
    void switchingBetweenModes()
    {
        QFETCH(PasswordProtection, from);
        QFETCH(PasswordProtection, to);
        const QString path = NewCollection(Passwords);
        {
            RecordTable records;
            QVERIFY(records.Open(path));
            auto vault = Vault(records);
            Protect(*vault, from);
            // Written through the table and past the vault, so row 站0 is plain while its
            // neighbours may be sealed.
            QVERIFY(records.Update(Tables::Bookmarks, QStringLiteral("密码=?"), QStringLiteral("名称=?"),
                                   {Passwords[0], QStringLiteral("站0")}));
            Protect(*vault, to);
            QCOMPARE(vault->Protection(), to);
            QCOMPARE(Opened(*vault, records), Passwords);
            QCOMPARE(Opened(*vault, records, Columns::OtpSecret), Secrets);
        }
        RecordTable records;
        QVERIFY(records.Open(path));
        auto vault = Vault(records);
        QCOMPARE(vault->Protection(), to);
        // With no protection there is nothing to unlock; otherwise a new vault starts locked.
        // Unlock then gets the primary password in all three modes and must succeed in each.
        QCOMPARE(vault->IsUnlocked(), to == PasswordProtection::None);
        QCOMPARE(vault->Unlock(Primary), VaultError::None);
        QCOMPARE(Opened(*vault, records), Passwords);
        QCOMPARE(Opened(*vault, records, Columns::OtpSecret), Secrets);

        const QStringList stored = StoredPasswords(records);
        const QStringList storedSecrets = StoredPasswords(records, Columns::OtpSecret);
        // Going back to no protection must leave no record of a mode behind.
        QCOMPARE(records.HasColumns(Protection::Table, {Protection::Mode}), to != PasswordProtection::None);
        records.Close();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        for (int i = 0; i < Passwords.size(); ++i) {
            // An empty password stays empty in all modes and is not sealed.
            if (to == PasswordProtection::None || Passwords[i].isEmpty()) {
                QCOMPARE(stored[i], Passwords[i]);
            } else {
                // The fifth password already begins with qvx1:, so for it the byte search is the
                // telling check: the user's own text must be gone from the file.
                QVERIFY2(IsSealedText(stored[i]), qPrintable(stored[i]));
                // Nowhere in the file, not even in the space the plain value left.
                QVERIFY(!bytes.contains(Passwords[i].toUtf8()) && !bytes.contains(Utf16(Passwords[i])));
            }
            // Checked apart from the password, since row 1 has a secret and an empty password.
            if (to == PasswordProtection::None || Secrets[i].isEmpty()) {
                QCOMPARE(storedSecrets[i], Secrets[i]);
            } else {
                QVERIFY2(IsSealedText(storedSecrets[i]), qPrintable(storedSecrets[i]));
                QVERIFY(!bytes.contains(Secrets[i].toUtf8()) && !bytes.contains(Utf16(Secrets[i])));
            }
        }
    }

    void wrongPrimaryPasswordOpensNothing()
    {
        const QString path = NewCollection(Passwords);
        RecordTable records;
        QVERIFY(records.Open(path));
        // This vault is a temporary and goes away with the statement, so the next one starts
        // without its key.
        Protect(*Vault(records), PasswordProtection::PrimaryPassword);
        auto vault = Vault(records);
        QCOMPARE(vault->Unlock(QStringLiteral("错误的密码")), VaultError::WrongPassword);
        VaultError error = VaultError::None;
        QVERIFY(!vault->Open(StoredPasswords(records)[0], PlaceOf(records, 0), &error));
        QCOMPARE(error, VaultError::Locked);
        QVERIFY(!vault->Seal(QStringLiteral("new"), PlaceOf(records, 0), &error));
        QCOMPARE(error, VaultError::Locked);
        // Dropping protection needs the values opened first, so a locked vault must refuse and
        // leave the rows sealed.
        QCOMPARE(vault->SwitchTo(PasswordProtection::None), VaultError::Locked);
        QVERIFY(IsSealedText(StoredPasswords(records)[0]));
    }

    void changingThePrimaryPasswordRewrapsOnly()
    {
        const QString path = NewCollection(Passwords);
        RecordTable records;
        QVERIFY(records.Open(path));
        auto vault = Vault(records);
        Protect(*vault, PasswordProtection::PrimaryPassword);
        const QStringList before = StoredPasswords(records);
        QCOMPARE(vault->ChangePrimaryPassword(QStringLiteral("新主密码")), VaultError::None);
        // Each sealing takes a new nonce, so equal strings prove that no password was sealed
        // again. The new primary password changes just how the key is kept.
        QCOMPARE(StoredPasswords(records), before);
        auto later = Vault(records);
        QCOMPARE(later->Unlock(Primary), VaultError::WrongPassword);
        QCOMPARE(later->Unlock(QStringLiteral("新主密码")), VaultError::None);
        QCOMPARE(Opened(*later, records), Passwords);
    }

    // A changed byte in a sealed value: that one password fails, the others open, and unsealing
    // refuses as a whole rather than leaving a mix.
    void tamperedValueIsRefused()
    {
        const QString path = NewCollection(Passwords);
        RecordTable records;
        QVERIFY(records.Open(path));
        auto vault = Vault(records);
        Protect(*vault, PasswordProtection::PrimaryPassword);
        QString sealed = StoredPasswords(records)[0];
        // The prefix qvx1: fills indexes 0 to 4, so index 10 lies in the base64 part. Swapping A
        // and B keeps the base64 valid, so the refusal has to come from the check of the sealed
        // content.
        sealed[10] = sealed[10] == u'A' ? u'B' : u'A';
        QVERIFY(records.Update(Tables::Bookmarks, QStringLiteral("密码=?"), QStringLiteral("名称=?"),
                               {sealed, QStringLiteral("站0")}));
        VaultError error = VaultError::None;
        // A bound value that does not open cannot say whether it was changed or moved.
        QVERIFY(!vault->Open(sealed, PlaceOf(records, 0), &error));
        QCOMPARE(error, VaultError::Misplaced);
        QCOMPARE(vault->Open(StoredPasswords(records)[2], PlaceOf(records, 2)), Passwords[2]);

        const QStringList before = StoredPasswords(records);
        // Row 0 does not open, so no row may be rewritten and the mode must stay, or sealed and
        // plain values would stand side by side.
        QCOMPARE(vault->SwitchTo(PasswordProtection::None), VaultError::Misplaced);
        QCOMPARE(StoredPasswords(records), before);
        QCOMPARE(vault->Protection(), PasswordProtection::PrimaryPassword);
    }

    void derivationCostOutOfBounds_data()
    {
        // The costs are texts so that a row can also hold something that is not a number.
        QTest::addColumn<QString>("operations");
        QTest::addColumn<QString>("memory");
        QTest::addColumn<VaultError>("expected");
        QTest::newRow("as written") << "1"
                                    << "8192" << VaultError::WrongPassword;
        // 4294967295 is the largest unsigned 32-bit number, and the 1099511627776 bytes further
        // down are 2 to the power of 40.
        QTest::newRow("endless operations") << "4294967295"
                                            << "8192" << VaultError::Damaged;
        QTest::newRow("no operations") << "0"
                                       << "8192" << VaultError::Damaged;
        QTest::newRow("a terabyte") << "1"
                                    << "1099511627776" << VaultError::Damaged;
        QTest::newRow("not a number") << "viele"
                                      << "8192" << VaultError::Damaged;
        // Accepted once, now far above what qavex writes: refused before seconds of deriving.
        QTest::newRow("16 passes of 1 GiB") << "16"
                                            << "1073741824" << VaultError::CostAbnormal;
        // Little work in itself, but the pass count is judged apart from the memory, so four
        // passes over 8192 bytes are refused too.
        QTest::newRow("more passes than ours") << "4"
                                               << "8192" << VaultError::CostAbnormal;
    }

    // A copied collection whose key-derivation cost was changed is damaged, not obeyed.
    void derivationCostOutOfBounds()
    {
        QFETCH(QString, operations);
        QFETCH(QString, memory);
        QFETCH(VaultError, expected);
        const QString path = NewCollection(Passwords);
        RecordTable records;
        QVERIFY(records.Open(path));
        Protect(*Vault(records), PasswordProtection::PrimaryPassword);
        QVERIFY(records.Update(Protection::Table,
                               QStringLiteral("%1=?,%2=?").arg(Protection::Operations, Protection::Memory),
                               {}, {operations, memory}));
        // The password is wrong on purpose: an accepted cost then gives WrongPassword, while a bad
        // one must be reported before the password is judged.
        QCOMPARE(Vault(records)->Unlock(QStringLiteral("错误的密码")), expected);
    }

    void keyringThatLostTheKey()
    {
        const QString path = NewCollection(Passwords);
        RecordTable records;
        QVERIFY(records.Open(path));
        Protect(*Vault(records), PasswordProtection::Keyring);
        // The item name comes from the collection itself, so the key removed is the one this file
        // refers to.
        RecordSet set = records.Query(Protection::Table, Protection::KeyringItem);
        const QString name = records.ReadText(Protection::KeyringItem);
        records.CloseRecordSet(set);
        QVERIFY(SystemKeyring(KeyringService).Remove(name).ok);

        auto vault = Vault(records);
        // KeyMissing means the keyring answered but had no such item; one that cannot be reached
        // gives KeyringFailed, as the next test shows.
        QCOMPARE(vault->Unlock(), VaultError::KeyMissing);
        QVERIFY(!vault->Open(StoredPasswords(records)[0], PlaceOf(records, 0)));
        QVERIFY(IsSealedText(StoredPasswords(records)[0]));
    }

    void keyringThatDoesNotAnswer()
    {
        const QString path = NewCollection(Passwords);
        {
            RecordTable records;
            QVERIFY(records.Open(path));
            Protect(*Vault(records), PasswordProtection::Keyring);
        }
        // The bus address is changed for a child process alone, so the test's own link to the
        // keyring stays usable.
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QStringLiteral("unix:path=/nonexistent"));
        tool.setProcessEnvironment(environment);
        tool.start(QCoreApplication::applicationDirPath() + QStringLiteral("/vault_tool"),
                   {QStringLiteral("unlock"), path});
        QVERIFY(tool.waitForFinished(30000));
        // The tool prints the result on its second line as the number of the VaultError; a missing
        // line would read as 0.
        QCOMPARE(tool.readAllStandardOutput().split('\n').value(1).toInt(), int(VaultError::KeyringFailed));
    }

    void killedWhileSealing_data()
    {
        QTest::addColumn<int>("delayMs");
        // -1 stands for no kill: the tool runs to its end and must have sealed everything.
        for (int delay : {0, 30, 100, 200, 350, 600, -1})
            QTest::addRow("%d ms", delay) << delay;
    }

    // kill -9 at any moment of sealing 100,000 passwords leaves the collection wholly plain or wholly
    // sealed, and a sound file.
    void killedWhileSealing()
    {
        QFETCH(int, delayMs);
        // Made by the first data row and copied by the later ones, which saves writing 100,000
        // rows for each delay.
        static QString prepared;
        if (prepared.isEmpty()) {
            QStringList many;
            for (int i = 0; i < 100000; ++i)
                many.append(QStringLiteral("password-%1").arg(i));
            prepared = NewCollection(many);
        }
        const QString path = m_dir.filePath(QStringLiteral("killed%1.mdb").arg(++m_files));
        QVERIFY(QFile::copy(prepared, path));

        QProcess tool;
        tool.start(QCoreApplication::applicationDirPath() + QStringLiteral("/vault_tool"),
                   {QStringLiteral("seal"), path, Primary});
        // The delay counts from the tool's first output and not from its start, so launch time
        // does not shift the moment of the kill.
        QVERIFY(tool.waitForReadyRead(10000));
        if (delayMs >= 0) {
            QTest::qSleep(delayMs);
            ::kill(pid_t(tool.processId()), SIGKILL);
        }
        QVERIFY(tool.waitForFinished(30000));

        RecordTable records;
        // SQLite rolls back a transaction cut short by the kill when the file is next read, so the
        // rows below are the settled state.
        QVERIFY(records.Open(path));
        const QStringList stored = StoredPasswords(records);
        QCOMPARE(stored.size(), 100000);
        const qsizetype sealed = std::count_if(stored.begin(), stored.end(), IsSealedText);
        auto vault = Vault(records);
        // No password here is empty, so a count between 0 and 100,000 means a mix and fails in the
        // second branch. The saved mode must agree with the values: none sealed goes with None,
        // all sealed with a key that opens the last row.
        if (sealed == 0) {
            QCOMPARE(vault->Protection(), PasswordProtection::None);
        } else {
            QCOMPARE(sealed, stored.size());
            QCOMPARE(vault->Protection(), PasswordProtection::PrimaryPassword);
            QCOMPARE(vault->Unlock(Primary), VaultError::None);
            QCOMPARE(vault->Open(stored.last(), PlaceOf(records, 99999)), QStringLiteral("password-99999"));
        }
        // Without a kill, the count of 0 accepted above is a failure.
        if (delayMs < 0)
            QCOMPARE(sealed, stored.size());
        records.Close();
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("integrity"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery integrity(db);
        QVERIFY(integrity.exec(QStringLiteral("PRAGMA integrity_check")) && integrity.next());
        QCOMPARE(integrity.value(0).toString(), QStringLiteral("ok"));
        // Query and connection are emptied by hand because removeDatabase must find no live
        // handle, and here both variables are still in scope.
        integrity = QSqlQuery();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("integrity"));
    }
};

QTEST_GUILESS_MAIN(PasswordVaultTest)
#include "PasswordVaultTest.moc"
