/*
 * Places legacy database fixtures in a temporary directory, runs PrepareDatabase on it and
 * compares the returned state with what then lies on disk. Tests that look at migrated rows close
 * the RecordTable and read the file through Dump, over an SQLite connection of its own, so the
 * result does not rest on the table class. A refused file must stay byte for byte the same, with
 * nothing new beside it.
 */
#include "DatabaseFile.h"
#include "IniFile.h"
#include "LegacyReader.h"
#include "RecordTable.h"
#include "Requirement.h"
#include "SettingsKeys.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString Fixture(const QString& name)
{
    return QStringLiteral(QAVEX_SHARED_DIR "/fixtures/legacy/") + name;
}

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Every row of a table as "ID|value|value…", NULL shown as <NULL>.
QStringList Dump(const QString& path, const QString& table)
{
    QStringList rows;
    {
        // The block ends the life of db and query before removeDatabase, which complains if the
        // connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("dump"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery query(QStringLiteral("select * from %1 order by ID").arg(table), db);
        while (query.next()) {
            QStringList values;
            // NULL needs its own mark because toString() gives an empty text for both: the second
            // bookmark below has an empty fifth column and NULLs after it.
            for (int i = 0; i < query.record().count(); ++i)
                values.append(query.value(i).isNull() ? QStringLiteral("<NULL>") : query.value(i).toString());
            rows.append(values.join(u'|'));
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("dump"));
    return rows;
}

} // namespace

class LegacyMigrationTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QAVEX_REQUIRE(QFile::exists(Fixture(QStringLiteral("qavex.mdb"))),
                      QStringLiteral("the legacy fixtures are not beside the project"));
    }

    void migratesEveryRow_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::newRow("compressed text") << "qavex.mdb";
        QTest::newRow("uncompressed text") << "qavex-nocomp.mdb";
    }

    void migratesEveryRow()
    {
        QFETCH(QString, fixture);
        QTemporaryDir dir;
        // The copy is named qavex.mdb whichever fixture it came from, since PrepareDatabase is
        // given just the directory.
        const QString path = dir.filePath(QStringLiteral("qavex.mdb"));
        QVERIFY(QFile::copy(Fixture(fixture), path));
        // Read before the migration, because afterwards this path holds the new file.
        const QByteArray original = ReadBytes(path);

        RecordTable records;
        // Starts at -1, which no count can be, so the comparison shows that the call wrote it.
        int bookmarks = -1;
        QCOMPARE(PrepareDatabase(records, dir.path(), IniFile(dir.filePath(SettingsFileName)), &bookmarks),
                 DatabaseState::Migrated);
        QCOMPARE(bookmarks, 4);
        QVERIFY(records.IsOpen());
        records.Close();

        QCOMPARE(Dump(path, QStringLiteral("历史地址")),
                 (QStringList{"1|http://www.example.com/", "2|https://mail.example.cn/login"}));
        QCOMPARE(Dump(path, QStringLiteral("分类")),
                 (QStringList{"1|软件下载", "2|新闻门户", "3|邮箱", "4|O'Brien"}));
        const QString nulls =
            QStringLiteral("|<NULL>|<NULL>|<NULL>|<NULL>|<NULL>|<NULL>|<NULL>|<NULL>|<NULL>");
        QCOMPARE(
            Dump(path, QStringLiteral("网址")),
            (QStringList{
                QStringLiteral("1|精品下载|https://flathub.org/|软件下载|精品软件下载站") + nulls +
                    QStringLiteral("|flathub.org"),
                QStringLiteral("2|新浪网|http://www.sina.com.cn|新闻门户|") + nulls +
                    QStringLiteral("|sina.com.cn"),
                QStringLiteral("3|企业邮箱|https://mail.example.cn/login|邮箱|登录页|alice|p'w\"d密码|user|"
                               "pass|0|go|0|按钮|<NULL>|example.cn"),
                QStringLiteral("4|O'Brien 的博客|http://obrien.example/?a=1&b=2|O'Brien|引号'测试|bob|x|u|"
                               "p|1|登录|2|链接|<NULL>|obrien.example")}));
        // The old file is kept, whole, beside the new one, readable by its owner only (it holds
        // passwords in plain text); and the first-run rows are not added.
        QCOMPARE(ReadBytes(path + QStringLiteral(".jet")), original);
        // The mask 0xF0FF drops the 0x0F00 bits, Qt's rights of the current user, which repeat the
        // owner's when the owner runs the test. Mode 0600 then reads as 0x6600 and becomes 0x6000,
        // ReadOwner with WriteOwner.
        QCOMPARE(QFile::permissions(path + QStringLiteral(".jet")) & 0xF0FF,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), (QStringList{"qavex.mdb", "qavex.mdb.jet"}));
    }

    // What the library prints on standard output does not mix with the rows.
    void libraryDiagnosticsDoNotSpoilTheRows()
    {
        const QByteArray preload = qgetenv("LD_PRELOAD");
        const QByteArray asan = qgetenv("ASAN_OPTIONS");
        // The loader reads LD_PRELOAD when a process starts, so this reaches child processes
        // started from here on and not the test itself.
        qputenv("LD_PRELOAD", CHATTY_MDB);
        // Without this option AddressSanitizer stops a program that has another library loaded
        // ahead of its runtime.
        qputenv("ASAN_OPTIONS", asan + ":verify_asan_link_order=0");
        const auto tables = ReadLegacyTables(Fixture(QStringLiteral("qavex.mdb")));
        // Put back before the checks, since a failing QVERIFY returns at once and would leave both
        // variables changed for later tests.
        qputenv("LD_PRELOAD", preload);
        qputenv("ASAN_OPTIONS", asan);
        QVERIFY(tables);
        QCOMPARE(tables->value(QStringLiteral("网址")).rows.size(), 4);
    }

    void emptyDatabaseGivesEmptyTables()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qavex.mdb"));
        QVERIFY(QFile::copy(Fixture(QStringLiteral("qavex-empty.mdb")), path));
        // An empty file takes the first backup name. The temporary QFile closes at the end of the
        // statement.
        QFile(dir.filePath(QStringLiteral("qavex.mdb.jet"))).open(QIODevice::WriteOnly);
        RecordTable records;
        int bookmarks = -1;
        QCOMPARE(PrepareDatabase(records, dir.path(), IniFile(dir.filePath(SettingsFileName)), &bookmarks),
                 DatabaseState::Migrated);
        QCOMPARE(bookmarks, 0);
        records.Close();
        QVERIFY(Dump(path, QStringLiteral("网址")).isEmpty());
        QVERIFY(Dump(path, QStringLiteral("历史地址")).isEmpty());
        // qavex.mdb.jet was taken: the old file goes to the next free name.
        QVERIFY(QFile::exists(path + QStringLiteral(".jet.2")));
    }

    void cutCopyIsLeftAsItWas()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qavex.mdb"));
        const QByteArray cut = ReadBytes(Fixture(QStringLiteral("qavex.mdb"))).left(100000);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(cut);
        file.close();
        RecordTable records;
        QCOMPARE(PrepareDatabase(records, dir.path(), IniFile(dir.filePath(SettingsFileName))),
                 DatabaseState::UnreadableLegacy);
        QCOMPARE(ReadBytes(path), cut);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"qavex.mdb"});
        // Called directly, the migration must refuse the same file too.
        QVERIFY(!MigrateJetDatabase(path));
    }

    // Damaged copies that crash the library, or send it into an endless loop eating memory: each is
    // refused as damaged, the file left as it was. A row claiming more columns than its table has
    // is read within the table's columns (under AddressSanitizer, the reader would fail otherwise).
    void damagedFileIsRefused_data()
    {
        QTest::addColumn<QString>("fixture");
        // A negative offset cuts that many bytes from the end and leaves from and to unused:
        // -0x8000 removes 32768 bytes. Otherwise the byte at offset must equal from and is
        // replaced by to.
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<DatabaseState>("state");
        const DatabaseState refused = DatabaseState::UnreadableLegacy;
        QTest::newRow("page map (library crash)") << "qavex.mdb" << qint64(0x2037) << 0x00 << 0xFF << refused;
        QTest::newRow("property loop (memory runaway)")
            << "qavex-nocomp.mdb" << qint64(0x17DC7) << 0x26 << 0x00 << refused;
        QTest::newRow("property loop, empty tables")
            << "qavex-empty.mdb" << qint64(0x17EB8) << 0x09 << 0x00 << refused;
        QTest::newRow("row column count (over-read)")
            << "qavex-nocomp.mdb" << qint64(0x25010) << 0x38 << 0x36 << DatabaseState::Migrated;
        QTest::newRow("cut at a page boundary") << "qavex.mdb" << qint64(-0x8000) << 0 << 0 << refused;
    }

    void damagedFileIsRefused()
    {
        QFETCH(QString, fixture);
        QFETCH(qint64, offset);
        QFETCH(int, from);
        QFETCH(int, to);
        QByteArray bytes = ReadBytes(Fixture(fixture));
        if (offset < 0) {
            bytes.chop(-offset);
        } else {
            // Checks the old byte first, so a changed fixture fails here instead of being damaged
            // in the wrong place. The quint8 cast keeps bytes above 0x7F from turning negative
            // where char is signed.
            QCOMPARE(int(quint8(bytes[offset])), from);
            bytes[offset] = char(to);
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qavex.mdb"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();

        QFETCH(DatabaseState, state);
        RecordTable records;
        QCOMPARE(PrepareDatabase(records, dir.path(), IniFile(dir.filePath(SettingsFileName))), state);
        // After a migration the path holds a new file, so the checks below fit refused files
        // alone.
        if (state == DatabaseState::Migrated)
            return;
        QVERIFY(!records.IsOpen());
        QCOMPARE(ReadBytes(path), bytes);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"qavex.mdb"});
    }
};

// Makes a main() with a QCoreApplication and no display. The moc include after it is needed
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(LegacyMigrationTest)
#include "LegacyMigrationTest.moc"
