#include "BookmarkCollection.h"
#include "DatabaseFile.h"
#include "IniFile.h"
#include "PasswordVault.h"
#include "RecordTable.h"
#include "ServerSchema.h"
#include "SiteColumn.h"
#include "StorageNames.h"
#include "TestServer.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

using Refusal = BookmarkCollection::Refusal;

// The category is fixed, and the password stays empty unless a test sets it. Without an account
// the row is a bookmark but not a login.
BookmarkRecord Bookmark(const QString& name, const QString& address, const QString& account = {})
{
    BookmarkRecord b;
    b.name = name;
    b.address = address;
    b.category = QStringLiteral("工作");
    b.account = account;
    return b;
}

// Keeps the order of the result, so comparing with a list also checks the order in which rows are
// found.
QStringList Names(const QList<BookmarkCollection::SiteBookmark>& found)
{
    QStringList names;
    for (const BookmarkCollection::SiteBookmark& b : found)
        names.append(b.name);
    return names;
}

} // namespace

// The collection's door on a file and on a server: the site of each row kept by every way qavex
// writes one, found by it, and the checks 添加 makes.
class BookmarkCollectionTest : public QObject {
    Q_OBJECT
public:
    explicit BookmarkCollectionTest(bool onServer) : m_onServer(onServer) {}

private:
    bool m_onServer;
    QTemporaryDir m_dir;
    // Number of the newest directory. It only grows, so a fresh collection never meets the files
    // of an earlier case, and a reopened one finds its directory by the same number.
    int m_files = 0;
    // The newest server database, remembered so that Open(records, false) can return to it.
    ServerAddress m_server;

    static void ProtectWithPrimaryPassword(PasswordVault& vault)
    {
        // The cost must be set before the switch, which uses it to turn the password into a key.
        // It is kept low because several cases go through this.
        vault.SetPrimaryPasswordCost({1, 8192});
        QCOMPARE(vault.SwitchTo(PasswordProtection::PrimaryPassword, QStringLiteral("主密码")),
                 VaultError::None);
    }

    static BookmarkCollection::Sealing SealingOf(PasswordVault& vault)
    {
        // The function holds a reference to the vault, so the vault must outlive it.
        return [&vault](const QString& plain, const SealPlace& place) { return vault.Seal(plain, place); };
    }

    // A collection opened as qavex opens one: older ones are brought up to date on the way.
    void Open(RecordTable& records, bool fresh = true)
    {
        if (m_onServer) {
            // Without fresh, the address from the last fresh call is used again, so a case must
            // have opened a fresh database before it reopens one.
            if (fresh)
                m_server = TestServer::NewDatabase();
            QVERIFY2(ServerSchema::OpenAt(records, m_server), qPrintable(records.LastError()));
            return;
        }
        // The first fresh call gives directory "1"; a call with fresh = false after it gives "1"
        // again and finds the same file.
        const QString directory = m_dir.filePath(QString::number(fresh ? ++m_files : m_files));
        QDir().mkpath(directory);
        const DatabaseState state =
            PrepareDatabase(records, directory, IniFile(directory + QStringLiteral("/qavex.ini")));
        QVERIFY(state == DatabaseState::Created || state == DatabaseState::Opened);
        // Only a fresh file is emptied of history; a reopened one keeps what the case has stored.
        if (fresh)
            QVERIFY(records.DeleteAll(Tables::History));
    }

private slots:
    void initTestCase()
    {
        // The run on a file must not depend on a server being there.
        if (m_onServer)
            QAVEX_NEEDS_SERVER();
    }

    void siteOfEveryRowQavexWrites()
    {
        RecordTable records;
        Open(records);
        BookmarkCollection collection(records);
        QVERIFY(collection
                    .Add(Bookmark(QStringLiteral("邮箱"), QStringLiteral("https://mail.example.cn/login"),
                                  QStringLiteral("zhang")))
                    .Done());
        // No scheme and no account: this row must turn up among the site's bookmarks but not among
        // its logins.
        QVERIFY(collection.Add(Bookmark(QStringLiteral("首页"), QStringLiteral("www.example.cn"))).Done());
        QVERIFY(collection
                    .Add(Bookmark(QStringLiteral("甲"), QStringLiteral("https://a.github.io/"),
                                  QStringLiteral("li")))
                    .Done());
        QVERIFY(collection
                    .Add(Bookmark(QStringLiteral("乙"), QStringLiteral("https://b.github.io/"),
                                  QStringLiteral("wang")))
                    .Done());
        // An import's rows, through the writer.
        QVERIFY(records.BeginTransaction());
        // The writer is given no site column, yet the row must be found by its site below. The
        // values of a row follow the order of the columns named here.
        const auto writer =
            records.Writer(Tables::Bookmarks, {Columns::Name, Columns::Address, Columns::Account});
        QVERIFY(writer);
        const QString row[] = {QStringLiteral("导入"), QStringLiteral("http://bbs.example.cn:8080/"),
                               QStringLiteral("zhao")};
        QCOMPARE(writer->Add(row), RowWriter::Added);
        QVERIFY(writer->Finish());
        QVERIFY(records.Commit());

        // No stored row has the host passport.example.cn. The rows match because mail.example.cn
        // and bbs.example.cn:8080 belong to the same site, example.cn.
        QCOMPARE(Names(collection.LoginsOfSite(QStringLiteral("https://passport.example.cn/"))),
                 (QStringList{"邮箱", "导入"}));
        // The same site without the demand for an account, so 首页 joins, in the order of storing.
        QCOMPARE(Names(collection.BookmarksOfSite(QStringLiteral("https://example.cn/"))),
                 (QStringList{"邮箱", "首页", "导入"}));
        // Tenants of a shared suffix are sites of their own.
        QCOMPARE(Names(collection.LoginsOfSite(QStringLiteral("https://a.github.io/x"))), QStringList{"甲"});
        // The shared suffix itself is not the site of any tenant, so asking for it must not bring
        // up their logins.
        QVERIFY(collection.LoginsOfSite(QStringLiteral("https://github.io/")).isEmpty());

        // 修改 moves a row to another site; a change of anything else leaves it.
        const qint64 mail = *collection.IdOf(QStringLiteral("https://mail.example.cn/login"));
        // Written past the collection, straight through the record table: the site has to follow
        // the address there too.
        QVERIFY(records.Update(Tables::Bookmarks, QStringLiteral("名称=?, 地址=?"), QStringLiteral("ID=?"),
                               {QStringLiteral("邮箱"), QStringLiteral("https://mail.qq.com/"), mail}));
        // This update does not name the address, so the site set by the one before must survive
        // it.
        QVERIFY(records.Update(Tables::Bookmarks, QStringLiteral("备注=?"), QStringLiteral("ID=?"),
                               {QStringLiteral("说明"), mail}));
        QCOMPARE(Names(collection.LoginsOfSite(QStringLiteral("https://qq.com"))), QStringList{"邮箱"});
        // The moved row must also be gone from its old site, where the imported one remains.
        QCOMPARE(Names(collection.LoginsOfSite(QStringLiteral("https://example.cn/"))), QStringList{"导入"});
    }

    void rowsWrittenElsewhereAreGivenTheirSite()
    {
        {
            // The inner block closes this connection before the collection is opened again below.
            RecordTable records;
            Open(records);
            // As another program writes them, and an older qavex without the column at all.
            QVERIFY(records.Insert(
                Tables::Bookmarks, QStringLiteral("名称,地址,账号"),
                {QStringLiteral("旧"), QStringLiteral("https://old.example.cn/"), QStringLiteral("zhang")}));
            // The index goes first: SQLite refuses to drop a column that an index still uses.
            QVERIFY(records.RunSchemaStatement(QStringLiteral("drop index 网址_站点")));
            QVERIFY(records.RunSchemaStatement(QStringLiteral("alter table 网址 drop column 站点")));
            // A row with no address at all is given an empty site, not left to be found again.
            QVERIFY(records.Insert(Tables::Bookmarks, Columns::Name, {QStringLiteral("无地址")}));
            // 2500 hosts, s0 to s2499, of the one site example.org. With an account in each row, a
            // single search later must count them all.
            for (int i = 0; i < 2500; ++i)
                QVERIFY(
                    records.Insert(Tables::Bookmarks, QStringLiteral("名称,地址,账号"),
                                   {QStringLiteral("n%1").arg(i),
                                    QStringLiteral("https://s%1.example.org/").arg(i), QStringLiteral("a")}));
        }
        RecordTable records;
        // Opens the same collection again. The column is back after this, but its values are still
        // missing, as the check after the stopped run shows.
        Open(records, false);
        BookmarkCollection collection(records);
        // Given beside the window, on a connection of its own; told to stop, it leaves the rest for later.
        const std::optional<ServerAddress> server = m_onServer ? std::optional(m_server) : std::nullopt;
        // Set before the call, so the filling is told to stop from the start and must report that
        // it did not finish.
        const std::atomic<bool> stopped(true);
        QVERIFY(!SiteColumn::FillMissingAside(records.Path(), server, stopped));
        // Meanwhile a row without its site is found all the same.
        QCOMPARE(Names(collection.LoginsOfSite(QStringLiteral("example.cn"))), QStringList{"旧"});
        // Proves that rows were left over, so the search just above really had to find one without
        // its site.
        QVERIFY(
            !records.ReadRows(Tables::Bookmarks, {Columns::Id}, QStringLiteral("站点 is null")).isEmpty());
        const std::atomic<bool> goOn(false);
        // With the flag down it runs to the end and returns true, and the same search must still
        // give the same row.
        QVERIFY(SiteColumn::FillMissingAside(records.Path(), server, goOn));
        QCOMPARE(Names(collection.LoginsOfSite(QStringLiteral("example.cn"))), QStringList{"旧"});
        QCOMPARE(collection.LoginsOfSite(QStringLiteral("https://www.example.org/")).size(), 2500);
        // A null site marks a row still to be done. None may remain, not even for the row without
        // an address, or later runs would pick it up again.
        QVERIFY(records.ReadRows(Tables::Bookmarks, {Columns::Id}, QStringLiteral("站点 is null")).isEmpty());
    }

    void addChecksWhatTheWindowChecks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("category");
        // Carried as int, so the enum needs no registration with Qt's meta-type system.
        QTest::addColumn<int>("refusal");
        QTest::addColumn<QString>("words");
        QTest::newRow("no name") << ""
                                 << "https://a.cn/"
                                 << "工作" << int(Refusal::FieldsMissing) << "请输入网站名称、地址和分类！";
        QTest::newRow("not an address")
            << "甲"
            << "not a url"
            << "工作" << int(Refusal::AddressNotOpenable)
            << "这个网址浏览器打不开：请以 https:// 等开头，或写成带点的网站名，如 "
               "www.baidu.com";
        // Two spaces are not an empty field: the refusal is BlankCategory and not FieldsMissing.
        QTest::newRow("category of spaces") << "甲"
                                            << "https://a.cn/"
                                            << "  " << int(Refusal::BlankCategory) << "分类名称不能只有空格";
        // Relies on the bookmark the test adds first. The names differ, 甲 and 已有, so it is the
        // address that decides.
        QTest::newRow("stored already") << "甲"
                                        << "https://stored.cn/"
                                        << "工作" << int(Refusal::AlreadyStored) << "此网址已经收藏过";
        // The accepted row: a new address in a category that does not exist yet.
        QTest::newRow("taken") << "甲"
                               << "https://new.cn/"
                               << "新类" << int(Refusal::None) << "";
    }

    void addChecksWhatTheWindowChecks()
    {
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(QString, category);
        QFETCH(int, refusal);
        QFETCH(QString, words);
        RecordTable records;
        Open(records);
        BookmarkCollection collection(records);
        // Stored in each row's run, though only "stored already" collides with it.
        QVERIFY(
            collection.Add(Bookmark(QStringLiteral("已有"), QStringLiteral("https://stored.cn/"))).Done());
        BookmarkRecord b = Bookmark(name, address);
        b.category = category;
        const BookmarkCollection::Outcome added = collection.Add(b);
        QCOMPARE(int(added.refusal), refusal);
        QCOMPARE(added.words, words);
        // Also shows that a refused bookmark was not written: its address is known afterwards only
        // if it was there before.
        QCOMPARE(collection.IsStored(address),
                 refusal == int(Refusal::None) || refusal == int(Refusal::AlreadyStored));
        // The category comes with the first bookmark in it.
        if (added.Done()) {
            // True says that the category had to be made, so Add alone has not made it; the second
            // call finds it and returns false.
            QVERIFY(collection.EnsureCategory(category));
            QVERIFY(!collection.EnsureCategory(category));
            QVERIFY(collection.Categories().contains(category));
        }
    }

    // 修改 through the door: a new address is checked, and the row's sealed password goes along to a
    // new site in the same transaction — also when a new password, sealed for that site, comes
    // with the change. Without the key nothing changes.
    void changeTakesSecretsAlongToANewSite()
    {
        RecordTable records;
        Open(records);
        PasswordVault vault(records);
        ProtectWithPrimaryPassword(vault);
        BookmarkCollection collection(records);
        const BookmarkCollection::Sealing seal = SealingOf(vault);
        BookmarkRecord mail = Bookmark(QStringLiteral("邮箱"), QStringLiteral("https://mail.example.cn/"),
                                       QStringLiteral("zhang"));
        mail.password = QStringLiteral("旧密码");
        // The seal is bound to the row's ID, which the caller cannot know before the row exists.
        // So Add takes the plain password and a function to seal it, not a sealed value.
        const qint64 id = collection.Add(mail, seal).id;
        QVERIFY(id > 0);
        QVERIFY(collection.Add(Bookmark(QStringLiteral("论坛"), QStringLiteral("https://bbs.example.org/")))
                    .Done());
        // Opens the stored password as if the row stood at the given address. A value still sealed
        // for another site gives "<unopened>", so the comparison fails with a readable text.
        const auto passwordAt = [&](const QString& address) {
            return vault.Open(collection.Read(id)->password, {Columns::Password, id, address})
                .value_or(QStringLiteral("<unopened>"));
        };

        using Refusal = BookmarkCollection::Refusal;
        // The address belongs to the second bookmark, 论坛, so the change would store it twice.
        QCOMPARE(
            collection.Change(id, {Columns::Address}, {QStringLiteral("https://bbs.example.org/")}, vault)
                .refusal,
            Refusal::AlreadyStored);
        QCOMPARE(collection.Change(id, {Columns::Address}, {QStringLiteral("not a url")}, vault).refusal,
                 Refusal::AddressNotOpenable);

        // Only the address is given. example.cn and example.com are different sites, so the stored
        // password must be sealed anew for the second.
        QVERIFY(
            collection.Change(id, {Columns::Address}, {QStringLiteral("https://mail.example.com/")}, vault)
                .Done());
        QCOMPARE(passwordAt(QStringLiteral("https://mail.example.com/")), QStringLiteral("旧密码"));

        const QString next = QStringLiteral("https://mail.example.net/");
        // Sealed for the address the row is about to get, not the one it has. Change must store it
        // as it comes, without treating it as a value from the old site.
        const std::optional<QString> sealed =
            vault.Seal(QStringLiteral("新密码"), {Columns::Password, id, next});
        QVERIFY(collection.Change(id, {Columns::Address, Columns::Password}, {next, *sealed}, vault).Done());
        QCOMPARE(passwordAt(next), QStringLiteral("新密码"));

        vault.Lock();
        bool asked = false;
        // Moving to another site needs the key, and the vault is locked. The function passed last
        // is the chance to unlock it; returning false declines.
        const BookmarkCollection::Outcome locked = collection.Change(
            id, {Columns::Address}, {QStringLiteral("https://mail.example.edu/")}, vault, [&] {
                asked = true;
                return false;
            });
        QVERIFY(asked);
        QCOMPARE(locked.refusal, Refusal::NotSealed);
        // The refusal must leave the row whole: with a new address and the old seal, the password
        // would no longer open.
        QCOMPARE(collection.Read(id)->address, next);

        QList<qint64> deleted;
        QVERIFY(collection.Delete({id}, &deleted).Done());
        QCOMPARE(deleted, QList<qint64>{id});
        // The vault is still locked here, but a new name touches no sealed value, so the answer is
        // Gone and not NotSealed.
        QCOMPARE(collection.Change(id, {Columns::Name}, {QStringLiteral("x")}, vault).refusal, Refusal::Gone);
    }

    // Many rows go a few statements at a time; a row the database refuses stays, the others go, on
    // either side of a statement's bounds.
    void manyRowsDeletedButTheRefusedOne()
    {
        RecordTable records;
        Open(records);
        QVERIFY(records.DeleteAll(Tables::Bookmarks));
        QList<qint64> ids;
        for (int i = 0; i < 1201; ++i) {
            QVERIFY(records.Insert(Tables::Bookmarks, QStringLiteral("名称,地址,分类"),
                                   {QStringLiteral("站%1").arg(i), QStringLiteral("https://s%1.cn/").arg(i),
                                    QStringLiteral("类")}));
            ids.append(records.LastInsertId());
        }
        QVERIFY(records.RunSchemaStatement(
            m_onServer
                ? QStringLiteral("create function refuse() returns trigger language plpgsql as $$ begin "
                                 "raise exception 'refused'; end $$; create trigger refuse before delete "
                                 "on 网址 for each row when (old.名称 = '站700') execute function refuse()")
                : QStringLiteral("create trigger refuse before delete on 网址 when old.名称 = '站700' "
                                 "begin select raise(abort, 'refused'); end")));
        QList<qint64> deleted;
        QVERIFY(!BookmarkCollection(records).Delete(ids, &deleted).Done());
        QStringList left;
        records.ReadColumn(left, Tables::Bookmarks, Columns::Name);
        if (m_onServer) {
            // A refused statement ends the server's transaction: nothing goes, and nothing is said to.
            QVERIFY(deleted.isEmpty());
            QCOMPARE(left.size(), 1201);
            return;
        }
        QCOMPARE(deleted.size(), 1200);
        QVERIFY(!deleted.contains(ids[700]));
        QCOMPARE(left, QStringList{"站700"});
    }

    // A login kept from the browser is sealed for its own row, and a row deleted meanwhile is said.
    void savedLoginOpensInItsRow()
    {
        RecordTable records;
        Open(records);
        PasswordVault vault(records);
        ProtectWithPrimaryPassword(vault);
        BookmarkCollection collection(records);
        QVERIFY(collection.Add(Bookmark(QStringLiteral("论坛"), QStringLiteral("https://bbs.example.cn/")))
                    .Done());
        const qint64 id = *collection.IdOf(QStringLiteral("https://bbs.example.cn/"));
        const BookmarkCollection::Sealing seal = SealingOf(vault);
        // The fields are filled by position, so their order matters: the checks below find the
        // first in account and the sixth in buttonId.
        const BookmarkCollection::LoginFields login{
            QStringLiteral("zhang"), QStringLiteral("秘密"), QStringLiteral("u"), QStringLiteral("p"),
            QStringLiteral("0"),     QStringLiteral("go"),   QStringLiteral("0"), QStringLiteral("按钮")};
        QVERIFY(collection.SaveLogin(id, login, seal).Done());
        const std::optional<BookmarkRecord> stored = collection.Read(id);
        QVERIFY(stored);
        QCOMPARE(stored->account, QStringLiteral("zhang"));
        QCOMPARE(stored->buttonId, QStringLiteral("go"));
        // The plain password must not reach the table.
        QVERIFY(stored->password != QStringLiteral("秘密"));
        // Opened with the row's own ID and stored address, the place SaveLogin has to seal it for.
        QCOMPARE(vault.Open(stored->password, {Columns::Password, id, stored->address}),
                 QStringLiteral("秘密"));
        // The bookmark was added without an account; only the saved login makes it one of the
        // site's logins.
        QCOMPARE(Names(collection.LoginsOfSite(QStringLiteral("https://example.cn/"))), QStringList{"论坛"});

        // Deleted behind the collection's back, as another window or program could do between
        // offering to save and saving.
        QVERIFY(records.Delete(Tables::Bookmarks, QStringLiteral("ID=?"), {id}));
        const BookmarkCollection::Outcome gone = collection.SaveLogin(id, login, seal);
        QCOMPARE(gone.refusal, Refusal::Gone);
        QCOMPARE(gone.words, QStringLiteral("此网址已被删除"));
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    BookmarkCollectionTest onFile(false);
    BookmarkCollectionTest onServer(true);
    // A single | runs both sets even if one fails, and the exit code is non-zero if either had a
    // failure. With || a failure on the file would skip the server.
    return QTest::qExec(&onFile, argc, argv) | QTest::qExec(&onServer, argc, argv);
}
#include "BookmarkCollectionTest.moc"
