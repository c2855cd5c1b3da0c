#include "CollectionCopy.h"
#include "DatabaseFile.h"
#include "PasswordVault.h"
#include "RecordTable.h"
#include "SealedText.h"
#include "SearchIndex.h"
#include "ServerSchema.h"
#include "StorageNames.h"
#include "TestServer.h"

#include <sodium.h>

#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(VaultError)

namespace {

const QString Primary = QStringLiteral("主密码");

// One bookmark in plain text, as it goes in before sealing and as it must come out again.
struct Row {
    QString address;
    QString password;
    QString secret;
};
// The first address lies under the shared suffix github.io, so its site is s0.github.io. The
// second row has no secret, to cover an empty value.
const QList<Row> Rows{{QStringLiteral("https://mail.s0.github.io/login"), QStringLiteral("第一个密码"),
                       QStringLiteral("JBSWY3DPEHPK3PXP")},
                      {QStringLiteral("https://s1.example/"), QStringLiteral("second"), QString()}};

QList<QStringList> Stored(RecordTable& records)
{
    // The order by ID makes position i here the same bookmark as Rows[i]. It rides on the
    // condition, which is why there is a condition that is true for any row.
    return records.ReadRows(Tables::Bookmarks,
                            {Columns::Id, Columns::Address, Columns::Password, Columns::OtpSecret},
                            QStringLiteral("1=1 order by ID"));
}

// What the value of `column` in the row at `index` opens to where it now stands.
std::optional<QString> OpenedAt(PasswordVault& vault, RecordTable& records, int index,
                                const QString& column = Columns::Password, VaultError* error = nullptr)
{
    // A missing row gives an empty list, and value() on that gives empty strings, so a wrong index
    // ends in a failed comparison and not a crash.
    const QStringList row = Stored(records).value(index);
    const QString& stored = column == Columns::Password ? row.value(2) : row.value(3);
    // The place is built from the ID and address the row has now, so changing the address in the
    // table changes the place too.
    return vault.Open(stored, {column, row.value(0).toLongLong(), row.value(1)}, error);
}

// The collection's key, the way only its owner could get it: from the primary password.
SecretBytes KeyOf(RecordTable& records)
{
    const QStringList row =
        records
            .ReadRows(Protection::Table,
                      {Protection::Salt, Protection::Operations, Protection::Memory, Protection::WrappedKey},
                      {})
            .value(0);
    // The salt and the wrapped key are kept as Base64 text in the protection table.
    const QByteArray salt = QByteArray::fromBase64(row.value(0).toLatin1());
    SecretBytes derived(SealKeySize);
    const QByteArray password = Primary.toUtf8();
    // The length is checked first because crypto_pwhash reads a fixed number of salt bytes. The
    // costs come from the table, since another cost would give another key.
    if (salt.size() != crypto_pwhash_SALTBYTES ||
        crypto_pwhash(derived.Data(), derived.Size(), password.constData(), quint64(password.size()),
                      reinterpret_cast<const unsigned char*>(salt.constData()), row.value(1).toULongLong(),
                      row.value(2).toULongLong(), crypto_pwhash_ALG_ARGON2ID13) != 0)
        return {};
    // The key made from the password does not seal the values itself: it opens the wrapped key,
    // and that one does. On failure the result is empty, which the caller sees by its size.
    std::optional<SecretBytes> key =
        OpenSealedBytes(QByteArray::fromBase64(row.value(3).toLatin1()), derived);
    return key ? std::move(*key) : SecretBytes();
}

} // namespace

// Every case runs twice: on an SQLite file, and on a collection on a PostgreSQL server.
class BoundSealTest : public QObject {
    Q_OBJECT

public:
    explicit BoundSealTest(bool onServer) : m_onServer(onServer) {}

private:
    bool m_onServer;
    QTemporaryDir m_dir;
    int m_files = 0;

    QString NewFile()
    {
        // A new number for each file, so a collection and its copy within one case never share a
        // file.
        const QString path = m_dir.filePath(QStringLiteral("c%1.mdb").arg(++m_files));
        if (!CreateDatabaseFile(path))
            qFatal("cannot create %s", qPrintable(path));
        return path;
    }

    // A collection of the two rows, their passwords and secret sealed under the primary password.
    std::unique_ptr<PasswordVault> Sealed(RecordTable& records)
    {
        // qFatal ends the program here, because a helper that returns a vault cannot make the test
        // return as QVERIFY would.
        if (!(m_onServer ? records.OpenServer(TestServer::NewCollection()) : records.Open(NewFile())))
            qFatal("cannot open a collection");
        for (int i = 0; i < Rows.size(); ++i)
            records.Insert(Tables::Bookmarks, QStringLiteral("名称,地址,分类,账号,密码,动态验证码密钥"),
                           {QStringLiteral("站%1").arg(i), Rows[i].address, QStringLiteral("分类"),
                            QStringLiteral("zhang"), Rows[i].password, Rows[i].secret});
        // The vault works on the caller's records, so records must be declared before the vault
        // and outlive it.
        auto vault = std::make_unique<PasswordVault>(records);
        vault->SetPrimaryPasswordCost({1, 8192});
        // The rows are already in the table in plain text; the switch is what seals them, so it
        // has to come after the inserts.
        if (vault->SwitchTo(PasswordProtection::PrimaryPassword, Primary) != VaultError::None)
            qFatal("cannot seal");
        return vault;
    }

    static void Change(RecordTable& records, const QString& assignment, const QVariant& value, int index)
    {
        // Writes to the table without asking the vault, so nothing is sealed anew for the changed
        // row.
        QVERIFY(records.Update(Tables::Bookmarks, assignment, QStringLiteral("ID=?"),
                               {value, Stored(records).value(index).value(0).toLongLong()}));
    }

private slots:
    void initTestCase()
    {
        if (m_onServer)
            QAVEX_NEEDS_SERVER();
    }

    void valueOpensOnlyWhereItWasSealed_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("opens");
        QTest::newRow("left where it was") << "" << true;
        QTest::newRow("another row's password") << "swap" << false;
        // Same row and same address, but the value comes from another column.
        QTest::newRow("the row's secret in its password") << "secret" << false;
        QTest::newRow("address of another site") << "https://attacker.example/login" << false;
        // s1.github.io and s0.github.io share a suffix but are two sites.
        QTest::newRow("address of another tenant of a shared suffix")
            << "https://mail.s1.github.io/login" << false;
        // Scheme, host and path all differ from the stored address, but the site is still
        // s0.github.io.
        QTest::newRow("address elsewhere on the same site") << "http://www.s0.github.io/other?x=1" << true;
    }

    void valueOpensOnlyWhereItWasSealed()
    {
        QFETCH(QString, change);
        QFETCH(bool, opens);
        RecordTable records;
        auto vault = Sealed(records);
        // Read before the change, as the source of the values that are moved.
        const QList<QStringList> before = Stored(records);
        if (change == QStringLiteral("swap"))
            Change(records, QStringLiteral("密码=?"), before[1][2], 0);
        else if (change == QStringLiteral("secret"))
            Change(records, QStringLiteral("密码=?"), before[0][3], 0);
        else if (!change.isEmpty())
            Change(records, QStringLiteral("地址=?"), change, 0);

        // A later run, as another machine or the next start would open it.
        PasswordVault later(records);
        QCOMPARE(later.Unlock(Primary), VaultError::None);
        VaultError error = VaultError::None;
        const std::optional<QString> opened = OpenedAt(later, records, 0, Columns::Password, &error);
        if (opens) {
            QCOMPARE(opened, Rows[0].password);
        } else {
            QVERIFY(!opened);
            // The key is right, since the unlock succeeded; the error must say that the value is
            // in the wrong place.
            QCOMPARE(error, VaultError::Misplaced);
        }
        // The other row is not disturbed.
        QCOMPARE(OpenedAt(later, records, 1), Rows[1].password);
    }

    // An address changed through qavex takes its sealed values along to the new site.
    void readdressedRowKeepsItsValues()
    {
        RecordTable records;
        auto vault = Sealed(records);
        const QStringList row = Stored(records)[0];
        const qint64 id = row[0].toLongLong();
        const QString elsewhere = QStringLiteral("https://other.example/");
        // Tells beforehand whether a change of address needs the key: yes for another site, no for
        // another host of the same one.
        QVERIFY(vault->ReaddressNeedsKey(id, row[1], elsewhere));
        QVERIFY(!vault->ReaddressNeedsKey(id, row[1], QStringLiteral("https://s0.github.io/")));

        // The new address and the values sealed for it are committed together, so no reader finds
        // one without the other.
        QVERIFY(records.BeginTransaction());
        Change(records, QStringLiteral("地址=?"), elsewhere, 0);
        // The row already holds the new address, so the old one has to be passed in for the values
        // to be opened.
        QCOMPARE(vault->Readdress(id, row[1], elsewhere), VaultError::None);
        QVERIFY(records.Commit());
        QCOMPARE(OpenedAt(*vault, records, 0), Rows[0].password);
        QCOMPARE(OpenedAt(*vault, records, 0, Columns::OtpSecret), Rows[0].secret);
        // Within the site nothing is written.
        const QStringList moved = Stored(records)[0];
        QCOMPARE(vault->Readdress(id, elsewhere, QStringLiteral("http://other.example/x")), VaultError::None);
        // The whole row is compared, sealed texts included.
        QCOMPARE(Stored(records)[0], moved);
        // Locked, it is refused rather than leaving values that no longer open.
        vault->Lock();
        QCOMPARE(vault->Readdress(id, elsewhere, row[1]), VaultError::Locked);
        // After the refusal the values must still be the ones sealed for the address in the row.
        QCOMPARE(Stored(records)[0], moved);
    }

    // A collection sealed before values were bound: the first unlock binds every value where it
    // is, in one go, and from then on an unbound value is refused wherever it turns up.
    void olderValuesAreBoundAtTheFirstUnlock()
    {
        RecordTable records;
        auto vault = Sealed(records);
        // SealText binds nothing to a place, so with the collection's own key the test can write
        // values in the older form.
        const SecretBytes key = KeyOf(records);
        QCOMPARE(key.Size(), SealKeySize);
        for (const QStringList& row : Stored(records)) {
            QStringList assignments{QStringLiteral("密码=?")};
            QVariantList values{
                SealText(*vault->Open(row[2], {Columns::Password, row[0].toLongLong(), row[1]}), key)};
            // An empty secret stays empty; it is not sealed as an empty text.
            if (!row[3].isEmpty()) {
                assignments.append(QStringLiteral("动态验证码密钥=?"));
                values.append(
                    SealText(*vault->Open(row[3], {Columns::OtpSecret, row[0].toLongLong(), row[1]}), key));
            }
            // The ID comes last, for the ID=? that follows the assignments in the statement.
            values.append(row[0].toLongLong());
            QVERIFY(
                records.Update(Tables::Bookmarks, assignments.join(u','), QStringLiteral("ID=?"), values));
        }
        // The key check goes back to its unbound form as well, so the collection as a whole stands
        // as it did before binding.
        QVERIFY(records.Update(Protection::Table, Protection::KeyCheck + QStringLiteral("=?"), {},
                               {SealText(QStringLiteral("qavex"), key)}));
        // Makes sure that the older form really is in the table; otherwise the checks after the
        // unlock would prove nothing.
        QVERIFY(Stored(records)[0][2].startsWith(SealedPrefix));

        PasswordVault later(records);
        QCOMPARE(later.Unlock(Primary), VaultError::None);
        for (const QStringList& row : Stored(records)) {
            QVERIFY2(IsBoundText(row[2]), qPrintable(row[2]));
            QVERIFY(row[3].isEmpty() || IsBoundText(row[3]));
        }
        QCOMPARE(OpenedAt(later, records, 0), Rows[0].password);
        QCOMPARE(OpenedAt(later, records, 0, Columns::OtpSecret), Rows[0].secret);
        QCOMPARE(OpenedAt(later, records, 1), Rows[1].password);

        // Sealed with the right key but bound to no place, and written after the collection was
        // brought over.
        Change(records, QStringLiteral("密码=?"), SealText(QStringLiteral("planted"), key), 1);
        PasswordVault next(records);
        // This unlock succeeds but must not bind the value as the first one did, or a text put
        // into any row would be accepted there.
        QCOMPARE(next.Unlock(Primary), VaultError::None);
        VaultError error = VaultError::None;
        QVERIFY(!OpenedAt(next, records, 1, Columns::Password, &error));
        QCOMPARE(error, VaultError::Misplaced);
    }

    // A copy of the collection (to a server, a backup from one) keeps its rows' IDs, and so every
    // sealed value opens there.
    void copiedCollectionStillOpens()
    {
        RecordTable records;
        auto vault = Sealed(records);
        RecordTable copy;
        QVERIFY(copy.Open(NewFile()));
        QVERIFY(copy.DeleteAll(Tables::Bookmarks));
        QVERIFY(CopyCollection(records, copy).ok);
        // Its search index holds the rows copied, put in at the end.
        const SearchIndex::Condition found = SearchIndex::Indexed(Columns::Address, Rows[1].address);
        QStringList ids;
        QCOMPARE(copy.ReadColumn(ids, Tables::Bookmarks, Columns::Id, found.where, found.args), 1);
        if (m_onServer) {
            // And back up to a server of its own.
            RecordTable server;
            QVERIFY(server.OpenServer(TestServer::NewDatabase()));
            QVERIFY(CopyCollection(copy, server, {}, ServerSchema::CreateTables).ok);
            PasswordVault there(server);
            QCOMPARE(there.Unlock(Primary), VaultError::None);
            QCOMPARE(OpenedAt(there, server, 0), Rows[0].password);
            QCOMPARE(OpenedAt(there, server, 1), Rows[1].password);
            // New rows there take IDs after the copied ones.
            QVERIFY(server.Insert(
                Tables::Bookmarks, QStringLiteral("名称,地址,分类"),
                {QStringLiteral("新"), QStringLiteral("https://new.example/"), QStringLiteral("分类")}));
            QVERIFY(server.LastInsertId() > Stored(server)[1][0].toLongLong());
        }
        PasswordVault there(copy);
        QCOMPARE(there.Unlock(Primary), VaultError::None);
        QCOMPARE(OpenedAt(there, copy, 0), Rows[0].password);
        QCOMPARE(OpenedAt(there, copy, 0, Columns::OtpSecret), Rows[0].secret);
        QCOMPARE(OpenedAt(there, copy, 1), Rows[1].password);
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    BoundSealTest onFile(false);
    BoundSealTest onServer(true);
    // The single | lets both runs take place and keeps a failure from either in the exit code.
    return QTest::qExec(&onFile, argc, argv) | QTest::qExec(&onServer, argc, argv);
}
#include "BoundSealTest.moc"
