/*
 * Tests how bookmarks are found and read from the browsers' own stores below a home directory:
 * SQLite databases for Firefox and JSON files for Chromium. The tests build such homes in
 * temporary directories, list them with FindBrowserProfiles and pass profiles to
 * ReadBrowserProfile. Some stores are made endless, huge or wrongly shaped to see them refused.
 * initTestCase fills a shared home that several tests rely on, while others make their own. The
 * window tests reach a home through the HOME variable.
 */
#include "BrowserProfiles.h"
#include "BrowserImportDialog.h"
#include "Collection.h"
#include "ForeignDatabase.h"
#include "WindowProbes.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

QStringList Rows(const QList<BookmarkTextFile::Line>& lines)
{
    QStringList rows;
    for (const BookmarkTextFile::Line& line : lines)
        rows.append(line.name + u'|' + line.address + u'|' + line.category);
    return rows;
}

// Fingerprint of a file's content, to tell whether reading a profile changed it. A file that
// cannot be opened gives an empty array.
QByteArray Digest(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly)
               ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
               : QByteArray();
}

} // namespace

class BrowserProfilesTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    // Set by MakePlaces during initTestCase; later tests copy this database or open and lock it.
    QString m_places;

    // The tables of a places database that hold bookmarks and folders, as their browser makes them.
    void MakePlaces()
    {
        const QString dir = m_home.filePath(QStringLiteral(".mozilla/firefox/abc.default-release"));
        QVERIFY(QDir().mkpath(dir));
        m_places = QDir(dir).filePath(QStringLiteral("places.sqlite"));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("make"));
        db.setDatabaseName(m_places);
        QVERIFY(db.open());
        QSqlQuery q(db);
        // Type 2 is a folder, type 1 a bookmark whose fk points into moz_places. Bookmark 20 takes
        // its address from place 1 and lies in folder 11, inside 10, inside the toolbar, so its
        // category is 工作/邮箱. 22 has a place: address and counts as no page. 31 is a tag entry for
        // the same place as 20 and must not bring that address a second time.
        const QStringList statements = {
            "create table moz_places (id integer primary key, url text, title text)",
            "create table moz_bookmarks (id integer primary key, type integer, fk integer, parent integer, "
            "position integer, title text, guid text)",
            "insert into moz_places values (1, 'https://mail.cn/', null), (2, 'https://a.cn/', null), "
            "(3, 'place:sort=8', null), (4, 'https://deep.cn/', null)",
            "insert into moz_bookmarks values "
            "(1, 2, null, 0, 0, '', 'root________'), (2, 2, null, 1, 0, 'menu', 'menu________'), "
            "(3, 2, null, 1, 1, 'toolbar', 'toolbar_____'), (4, 2, null, 1, 2, 'tags', 'tags________'), "
            "(5, 2, null, 1, 3, 'unfiled', 'unfiled_____'), "
            "(10, 2, null, 3, 0, '工作', 'f1'), (11, 2, null, 10, 0, '邮箱', 'f2'), "
            "(20, 1, 1, 11, 0, '公司邮件', 'b1'), (21, 1, 2, 2, 0, '甲站', 'b2'), (22, 1, 3, 5, 0, '最近', "
            "'b3'), "
            "(30, 2, null, 4, 0, '标签', 't1'), (31, 1, 1, 30, 0, '', 'b4'), (32, 1, 4, 11, 1, '深处', 'b5')",
        };
        for (const QString& statement : statements)
            QVERIFY2(q.exec(statement), qPrintable(q.lastError().text()));
    }

    // Makes a database at path and closes it again. The inner block destroys db and q before
    // removeDatabase, which must not be called while they still use the connection. Removing it
    // also frees the name for the next call.
    static void MakeDatabase(const QString& path, const QStringList& statements)
    {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("made"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery q(db);
            for (const QString& statement : statements)
                QVERIFY2(q.exec(statement), qPrintable(q.lastError().text()));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("made"));
    }

    // Holds four addresses in nested folders: three are pages and the javascript: one is not,
    // which gives the counts 3 and 1 expected later. The quote replacement covers the whole text,
    // so no name or address in it may contain an apostrophe.
    void MakeJson()
    {
        const QString dir = m_home.filePath(QStringLiteral(".config/chromium/Default"));
        QVERIFY(QDir().mkpath(dir));
        QFile file(QDir(dir).filePath(QStringLiteral("Bookmarks")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Written with single quotes for readability; JSON wants double ones.
        file.write(QByteArray("{'checksum': '0', 'version': 1, 'roots': { "
                              "'bookmark_bar': {'type': 'folder', 'name': '书签栏', 'children': [ "
                              "{'type': 'url', 'name': '乙站', 'url': 'https://b.cn/'}, "
                              "{'type': 'folder', 'name': '新闻', 'children': [ "
                              "{'type': 'url', 'name': '日报', 'url': 'https://daily.cn/'}, "
                              "{'type': 'folder', 'name': '国内', 'children': [ "
                              "{'type': 'url', 'name': '脚本', 'url': 'javascript:void(0)'}]}]}]}, "
                              "'other': {'type': 'folder', 'name': '其他书签', 'children': [ "
                              "{'type': 'url', 'name': '丙站', 'url': 'https://c.cn/'}]}, "
                              "'synced': {'type': 'folder', 'name': '移动设备书签', 'children': []}}} ")
                       .replace('\'', '"'));
    }

private slots:
    // Qt Test calls this once before the other tests. The broken store stays in the shared home,
    // so the tests that expect exactly two profiles there also show that it is not listed.
    void initTestCase()
    {
        MakePlaces();
        MakeJson();
        // A file in the profile that is not a bookmark store is passed over.
        QVERIFY(QDir().mkpath(m_home.filePath(QStringLiteral(".config/vivaldi/Default"))));
        QFile broken(m_home.filePath(QStringLiteral(".config/vivaldi/Default/Bookmarks")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("{ not json");
    }

    void profilesAreFoundWithTheirCounts()
    {
        // Firefox comes before Chromium, and other tests rely on that order when they take
        // profiles[0] and profiles[1]. The counts leave out addresses that are no pages and, for
        // Firefox, the tag entry.
        const QList<BrowserProfile> profiles = FindBrowserProfiles(m_home.path());
        QCOMPARE(profiles.size(), 2);
        QCOMPARE(profiles[0].browser, QStringLiteral("Firefox"));
        QCOMPARE(profiles[0].name, QStringLiteral("abc.default-release"));
        QCOMPARE(profiles[0].bookmarkCount, 3);
        QCOMPARE(profiles[1].browser, QStringLiteral("Chromium"));
        QCOMPARE(profiles[1].name, QStringLiteral("Default"));
        QCOMPARE(profiles[1].bookmarkCount, 3);
    }

    void foldersBecomeCategories()
    {
        const QList<BrowserProfile> profiles = FindBrowserProfiles(m_home.path());
        // Parents' names are joined with slashes: 公司邮件 lies in 邮箱, which lies in 工作. 甲站, directly
        // in the menu folder, gets the default category. The place: address is the one counted as
        // no page.
        const BookmarkHtmlFile::Contents places = ReadBrowserProfile(profiles[0]).value();
        // Tags are no folders; the top folders are not part of the names.
        QCOMPARE(Rows(places.lines),
                 (QStringList{"甲站|https://a.cn/|导入的书签", "公司邮件|https://mail.cn/|工作/邮箱",
                              "深处|https://deep.cn/|工作/邮箱"}));
        QCOMPARE(places.notPages, 1);
        const BookmarkHtmlFile::Contents json = ReadBrowserProfile(profiles[1]).value();
        QCOMPARE(Rows(json.lines),
                 (QStringList{"乙站|https://b.cn/|导入的书签", "日报|https://daily.cn/|新闻",
                              "丙站|https://c.cn/|导入的书签"}));
        QCOMPARE(json.notPages, 1);
    }

    void hostilePlaces_data()
    {
        QTest::addColumn<QStringList>("statements");
        const QString places = QStringLiteral("create table moz_places (id integer primary key, url text)");
        const QString bookmarks = QStringLiteral("create table moz_bookmarks (id integer primary key, type "
                                                 "integer, fk integer, parent integer, position integer, "
                                                 "title text, guid text)");
        // The recursion has no end condition, and from the second row on each title is 2000
        // characters long, since hex writes two digits per byte. Reading the view to its end, or
        // storing its rows, would not finish.
        QTest::newRow("endless recursive view") << QStringList{
            places, "create view moz_bookmarks as with recursive r(id, type, fk, parent, position, "
                    "title, guid) as (select 1, 1, 1, 0, 0, 'x', 'g' union all select id + 1, "
                    "1, 1, 0, 0, hex(zeroblob(1000)), 'g' from r) select * from r"};
        // This view would give one ordinary row and is refused all the same: a real table is
        // expected under that name.
        QTest::newRow("view of places") << QStringList{bookmarks, "create view moz_places as select 1 as id, "
                                                                  "'https://a.cn/' as url"};
        QTest::newRow("columns missing")
            << QStringList{places, "create table moz_bookmarks (id integer primary key, title text)"};
        QTest::newRow("no tables") << QStringList{"create table other (x)"};
    }

    // A profile's database made to hang, to fill the disk or to pass for another shape is refused
    // at once, and never listed.
    void hostilePlaces()
    {
        QFETCH(QStringList, statements);
        QTemporaryDir home;
        const QString dir = home.filePath(QStringLiteral(".mozilla/firefox/evil.default"));
        QVERIFY(QDir().mkpath(dir));
        const QString path = QDir(dir).filePath(QStringLiteral("places.sqlite"));
        MakeDatabase(path, statements);
        QVERIFY(FindBrowserProfiles(home.path()).isEmpty());
        // The profile is put together by hand because the search lists none. Reading has to check
        // the database itself and not rely on the search having done so.
        QVERIFY(!ReadBrowserProfile(
            {QStringLiteral("Firefox"), QStringLiteral("evil.default"), path, BrowserProfile::Kind::Places}));
    }

    // The refusal is stored as int because QTEST fetches the column with the type of the value it
    // compares, and the test passes an int.
    void storesFoundButRefusedAreSaid_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("refusal");
        QTest::newRow("Bookmarks a link to /dev/zero") << "zero" << int(BrowserProfile::Refusal::NotAFile);
        QTest::newRow("Bookmarks a pipe") << "pipe" << int(BrowserProfile::Refusal::NotAFile);
        QTest::newRow("places journal a pipe") << "wal pipe" << int(BrowserProfile::Refusal::NotAFile);
        QTest::newRow("Bookmarks of 300 MB") << "large" << int(BrowserProfile::Refusal::TooLarge);
    }

    // Whatever stands where a bookmark store should, it is read without waiting on a writer and
    // within bounds, and what was found and refused is listed with why, never taken for nothing.
    void storesFoundButRefusedAreSaid()
    {
        QFETCH(QString, shape);
        QTemporaryDir home;
        const bool places = shape == QStringLiteral("wal pipe");
        const QString dir = home.filePath(places ? QStringLiteral(".mozilla/firefox/x.default")
                                                 : QStringLiteral(".config/chromium/Default"));
        QVERIFY(QDir().mkpath(dir));
        const QString store =
            QDir(dir).filePath(places ? QStringLiteral("places.sqlite") : QStringLiteral("Bookmarks"));
        if (shape == QStringLiteral("zero")) {
            // /dev/zero has no end, so a read up to the end of the file would not return.
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), store));
        } else if (shape == QStringLiteral("pipe")) {
            // Opening a pipe for reading normally blocks until somebody opens it for writing, and
            // nobody does here.
            QCOMPARE(mkfifo(QFile::encodeName(store).constData(), 0600), 0);
        } else if (places) {
            // The database itself is a good copy; what is wrong is the write-ahead log beside it,
            // which SQLite names with the ending -wal. So the side file has to be checked as well
            // as the store.
            QVERIFY(QFile::copy(m_places, store));
            QCOMPARE(mkfifo(QFile::encodeName(store + QStringLiteral("-wal")).constData(), 0600), 0);
        } else {
            QFile large(store);
            QVERIFY(large.open(QIODevice::WriteOnly));
            // Sets the length to 314,572,800 bytes without writing that much data, which keeps the
            // test quick.
            QVERIFY(large.resize(qint64(300) << 20));
        }
        const QList<BrowserProfile> found = FindBrowserProfiles(home.path());
        QCOMPARE(found.size(), 1);
        QTEST(int(found[0].refused), "refusal");
        QCOMPARE(found[0].bookmarkCount, 0);

        // The window says what it found and why it did not read it.
        const QByteArray ownHome = qgetenv("HOME");
        // The window searches below HOME, so the variable points at the test's home while the
        // command runs. It is set back before the checks, because a failing check leaves the
        // function at once and later tests would inherit a directory that is gone.
        qputenv("HOME", home.path().toUtf8());
        Collection c;
        Choose(c.Start(), QStringLiteral("从浏览器导入..."));
        qputenv("HOME", ownHome);
        QVERIFY(!c.services.messages.isEmpty());
        QCOMPARE(c.services.messages.last().text,
                 QStringLiteral("找到了浏览器的书签，但没有读取：\n%1 – %2：%3")
                     .arg(found[0].browser, found[0].name, RefusalText(found[0].refused)));
    }

    // Many bookmarks of one address too long for a page: each address read once, none kept.
    void longAddressesAreLeftOutAndCounted()
    {
        QTemporaryDir home;
        const QString dir = home.filePath(QStringLiteral(".mozilla/firefox/long.default"));
        QVERIFY(QDir().mkpath(dir));
        const QString path = QDir(dir).filePath(QStringLiteral("places.sqlite"));
        // hex turns 500,000 zero bytes into 1,000,000 digits, so the first address is about a
        // million characters long. Bookmarks 2 to 20001 point at it, 20,000 in number; fetching it
        // again for each would move some 20 GB. Bookmark 30000 has a short address and must still
        // be found among them.
        MakeDatabase(
            path,
            {QStringLiteral("create table moz_places (id integer primary key, url text)"),
             QStringLiteral("create table moz_bookmarks (id integer primary key, type integer, fk integer, "
                            "parent integer, position integer, title text, guid text)"),
             QStringLiteral("insert into moz_places values (1, 'https://a.cn/' || hex(zeroblob(500000))), "
                            "(2, 'https://b.cn/')"),
             QStringLiteral("insert into moz_bookmarks values (1, 2, null, 0, 0, '', 'menu________')"),
             QStringLiteral("with recursive r(i) as (select 2 union all select i + 1 from r where i < "
                            "20001) insert into moz_bookmarks select i, 1, 1, 1, i, 'x', 'g' || i from r"),
             QStringLiteral("insert into moz_bookmarks values (30000, 1, 2, 1, 0, '乙', 'b')")});
        const QList<BrowserProfile> found = FindBrowserProfiles(home.path());
        QCOMPARE(found.size(), 1);
        const BookmarkHtmlFile::Contents contents = ReadBrowserProfile(found[0]).value();
        QCOMPARE(Rows(contents.lines), QStringList{"乙|https://b.cn/|导入的书签"});
        // Counted by bookmark and not by address: the one long address gives 20,000.
        QCOMPARE(contents.tooLong, 20000);
    }

    // A real table too large to read in time: the reading stops at its deadline or when cancelled.
    void slowReadingStops()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("places.sqlite"));
        MakeDatabase(path, {QStringLiteral("create table t (x)"),
                            QStringLiteral("with recursive r(i) as (select 1 union all select i + 1 from r "
                                           "where i < 100000) insert into t select i from r")});
        // Joining 100,000 rows with themselves gives ten billion pairs, and the count is a single
        // row that arrives at the end. A check made between rows would come too late, so the query
        // has to be interrupted while it runs.
        const QString cross = QStringLiteral("select count(*) from t a, t b");
        ForeignDatabase timed(path, nullptr, {.timeMs = 200});
        QVERIFY(!timed.ForEachRow(cross, [](const QStringList&) {}));
        // Set before the query starts, so no timing is involved. The flag is declared ahead of the
        // ForeignDatabase that gets its address and therefore outlives it.
        std::atomic<bool> cancelled = true;
        ForeignDatabase stopped(path, &cancelled);
        QVERIFY(!stopped.ForEachRow(cross, [](const QStringList&) {}));
        // With a limit of 10 the 100,000 rows are too many and the call fails, while exactly 10
        // pass. Both calls use the same object, so the rows of the first must not count against
        // the second.
        ForeignDatabase limited(path, nullptr, {.rows = 10});
        QVERIFY(!limited.ForEachRow(QStringLiteral("select x from t"), [](const QStringList&) {}));
        QVERIFY(limited.ForEachRow(QStringLiteral("select x from t limit 10"), [](const QStringList&) {}));
    }

    // The browser runs: its database is locked and being written. It is read from a copy, untouched.
    void openProfileIsReadFromACopy()
    {
        QSqlDatabase browser =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("browser"));
        browser.setDatabaseName(m_places);
        QVERIFY(browser.open());
        QSqlQuery q(browser);
        QVERIFY(q.exec(QStringLiteral("pragma locking_mode=exclusive")));
        QVERIFY(q.exec(QStringLiteral("begin exclusive")));
        // Left uncommitted on purpose: the reader has to come back with the old title 甲站 and not
        // with 改.
        QVERIFY(q.exec(QStringLiteral("update moz_bookmarks set title='改' where id=21")));
        // Digest and file list are taken after the update, so whatever the open transaction put on
        // disk, such as a journal file, belongs to the state before. The comparisons below then
        // show what finding and reading did.
        const QByteArray before = Digest(m_places);
        const QStringList files = QDir(QFileInfo(m_places).path()).entryList(QDir::Files);

        const QList<BrowserProfile> profiles = FindBrowserProfiles(m_home.path());
        QCOMPARE(profiles.size(), 2);
        QCOMPARE(Rows(ReadBrowserProfile(profiles[0]).value().lines).first(),
                 QStringLiteral("甲站|https://a.cn/|导入的书签"));
        QCOMPARE(Digest(m_places), before);
        QCOMPARE(QDir(QFileInfo(m_places).path()).entryList(QDir::Files), files);
        // Drops the changed title, so the shared home keeps its content for the test that follows.
        QVERIFY(q.exec(QStringLiteral("rollback")));
    }

    void chosenProfilesAreImported()
    {
        qputenv("HOME", m_home.path().toUtf8());
        Collection c;
        MainWindow& w = c.Start();
        bool listed = false;
        // Set up before Choose, because the dialog has to be answered while the command is still
        // running. The outcome goes into listed and is checked afterwards, since a failing QVERIFY
        // inside the lambda would leave just the lambda.
        WhenModalOf("BrowserImportDialog", [&](QWidget* modal) {
            auto* dialog = qobject_cast<BrowserImportDialog*>(modal);
            listed = dialog && dialog->列表框_浏览器->count() == 2 &&
                     dialog->列表框_浏览器->item(0)->text() ==
                         QStringLiteral("Firefox – abc.default-release（3 个书签）");
            // Only the second one.
            dialog->列表框_浏览器->item(0)->setCheckState(Qt::Unchecked);
            dialog->按钮_导入->click();
        });
        Choose(w, QStringLiteral("从浏览器导入..."));
        QVERIFY(listed);
        QCOMPARE(c.services.messages.last().text,
                 QStringLiteral("已导入 3 个网址，1 个不是网页的地址未导入"));
        // This collection was not emptied before the import, so the condition narrows the result
        // to addresses that end as the imported ones do. The Firefox addresses end that way too
        // and would show up here if the unticked profile were read.
        QCOMPARE(c.Select(QStringLiteral(
                     "select 名称||'|'||地址||'|'||分类 from 网址 where 地址 like '%.cn/' order by ID")),
                 (QStringList{"乙站|https://b.cn/|导入的书签", "日报|https://daily.cn/|新闻",
                              "丙站|https://c.cn/|导入的书签"}));

        // Nothing found: said, no dialog.
        QTemporaryDir empty;
        qputenv("HOME", empty.path().toUtf8());
        Choose(w, QStringLiteral("从浏览器导入..."));
        QCOMPARE(c.services.messages.last().text, QStringLiteral("没有在本机找到浏览器的书签"));
    }
};

QTEST_MAIN(BrowserProfilesTest)
#include "BrowserProfilesTest.moc"
