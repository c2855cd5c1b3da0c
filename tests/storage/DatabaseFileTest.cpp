/*
 * Checks what a start makes of the data directory it is given: a new database, an existing one
 * that is opened or upgraded, or a file that must be refused. A test lays out a temporary
 * directory of its own, usually calls PrepareDatabase with a RecordTable and an IniFile, then
 * compares the returned DatabaseState with what is really on disk. Schema and ReadBytes look at
 * the file independently of RecordTable, so a wrong file cannot hide behind the code that wrote
 * it. Two tests also call CreateDatabaseFile directly for its refusals.
 */
#include "DatabaseFile.h"
#include "BuiltInTexts.h"
#include "IniFile.h"
#include "RecordTable.h"
#include "StorageNames.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class DatabaseFileTest : public QObject {
    Q_OBJECT

private:
    // The schema as SQLite keeps it: name → the statement that made it.
    static QMap<QString, QString> Schema(const QString& path)
    {
        // Stays empty when the file does not open, so a caller's comparison with a statement fails
        // instead of passing by accident.
        QMap<QString, QString> schema;
        {
            // The inner braces end the lives of the connection handle and the query before
            // removeDatabase runs; Qt warns that a connection is still in use if a handle outlives
            // it.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("inspect"));
            db.setDatabaseName(path);
            // Read-only, so that looking at the schema can neither create a missing file nor
            // change the one under test.
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            if (db.open()) {
                // The filter drops SQLite's own entries, such as the sqlite_sequence table that
                // AUTOINCREMENT brings with it.
                QSqlQuery query(
                    QStringLiteral("select name, sql from sqlite_master where name not like 'sqlite_%'"), db);
                while (query.next())
                    schema.insert(query.value(0).toString(), query.value(1).toString());
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("inspect"));
        return schema;
    }

    static QByteArray ReadBytes(const QString& path)
    {
        // A file that does not open gives an empty array, just as an empty file does, so a test
        // that expects content still fails.
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

private slots:
    void firstStartCreatesTheDatabase()
    {
        QTemporaryDir dir;
        const IniFile settings(QDir(dir.path()).filePath(SettingsFileName));
        RecordTable records;
        QCOMPARE(PrepareDatabase(records, dir.path(), settings), DatabaseState::Created);

        const QString path = dir.filePath(QStringLiteral("qavex.mdb"));
        QVERIFY(IsSqliteFile(path));
        // stat is asked directly because the exact mode counts. The mask drops the file type bits:
        // a regular file of mode 0100600 gives 0600, read and write for the owner and nothing for
        // group or others.
        struct stat status = {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &status), 0);
        QCOMPARE(status.st_mode & 0777, 0600u);

        // SQLite keeps the text after CREATE TABLE or CREATE INDEX as it was typed, so these
        // comparisons hold down to the blank before a comma and the lower-case "on". Reformatting
        // a statement in the creating code breaks them even if the tables stay equivalent.
        const QMap<QString, QString> schema = Schema(path);
        QCOMPARE(schema.value(QStringLiteral("历史地址")),
                 QStringLiteral(
                     "CREATE TABLE 历史地址([ID] INTEGER PRIMARY KEY AUTOINCREMENT ,[地址] VARCHAR(255))"));
        QCOMPARE(schema.value(QStringLiteral("分类")),
                 QStringLiteral(
                     "CREATE TABLE 分类([ID] INTEGER PRIMARY KEY AUTOINCREMENT ,[分类名] VARCHAR(40))"));
        QCOMPARE(
            schema.value(QStringLiteral("网址")),
            QStringLiteral("CREATE TABLE 网址([ID] INTEGER PRIMARY KEY AUTOINCREMENT ,[名称] VARCHAR(100),"
                           "[地址] VARCHAR(100),[分类] VARCHAR(40),[备注] VARCHAR(100),[账号] VARCHAR(20),"
                           "[密码] VARCHAR(20),[账号标识] VARCHAR(100),[密码标识] VARCHAR(100),"
                           "[标识类型] VARCHAR(2),[按钮标识] VARCHAR(100),[按钮标识类型] VARCHAR(2),"
                           "[控件类型] VARCHAR(6),[动态验证码密钥] TEXT,[站点] TEXT)"));
        QCOMPARE(schema.value(QStringLiteral("网址_地址")),
                 QStringLiteral("CREATE INDEX 网址_地址 on 网址(地址)"));
        QCOMPARE(schema.value(QStringLiteral("网址_分类")),
                 QStringLiteral("CREATE INDEX 网址_分类 on 网址(分类)"));
        QCOMPARE(schema.value(QStringLiteral("历史地址_地址")),
                 QStringLiteral("CREATE INDEX 历史地址_地址 on 历史地址(地址)"));

        // The first start seeds one history row, and the same address must be in the settings
        // file; the two have to agree.
        QStringList history;
        records.ReadColumn(history, Tables::History, Columns::Address);
        QCOMPARE(history, QStringList{BuiltInTexts::StartAddress()});
        QCOMPARE(settings.Read(Settings::LastBrowserAddress), BuiltInTexts::StartAddress());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), (QStringList{"qavex.ini", "qavex.mdb"}));
    }

    void laterStartsCreateNothing()
    {
        QTemporaryDir dir;
        const IniFile settings(QDir(dir.path()).filePath(SettingsFileName));
        {
            // The braces destroy the first table before the second start, so the two never hold
            // the file at the same time.
            RecordTable records;
            QCOMPARE(PrepareDatabase(records, dir.path(), settings), DatabaseState::Created);
        }
        // With the settings file gone, a second start that wrote its first-start values again
        // would bring it back and be noticed.
        QFile::remove(settings.Path());
        RecordTable records;
        QCOMPARE(PrepareDatabase(records, dir.path(), settings), DatabaseState::Opened);
        QVERIFY(!QFile::exists(settings.Path()));
        QStringList history;
        // One row, the one seeded by the first start; seeding again would add to it.
        QCOMPARE(records.ReadColumn(history, Tables::History, Columns::Address), 1);
    }

    // A file of an older qavex, its bookmark table without the authenticator column: the column is
    // added as it opens, the rows kept.
    void olderFileGainsTheSecretColumn()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qavex.mdb"));
        {
            // Built with plain SQL rather than CreateDatabaseFile, which would already include the
            // newer columns.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("older"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery query(db);
            // The insert names no columns, so its 13 values must match the 13 columns of this
            // older table in order; null lets SQLite assign the ID. The account is 'li', which the
            // last check looks for.
            for (const char* statement :
                 {"create table 历史地址([ID] INTEGER PRIMARY KEY AUTOINCREMENT, [地址] VARCHAR(255))",
                  "create table 分类([ID] INTEGER PRIMARY KEY AUTOINCREMENT, [分类名] VARCHAR(40))",
                  "create table 网址([ID] INTEGER PRIMARY KEY AUTOINCREMENT, [名称] VARCHAR(100), "
                  "[地址] VARCHAR(100), [分类] VARCHAR(40), [备注] VARCHAR(100), [账号] VARCHAR(20), "
                  "[密码] VARCHAR(20), [账号标识] VARCHAR(100), [密码标识] VARCHAR(100), [标识类型] "
                  "VARCHAR(2), "
                  "[按钮标识] VARCHAR(100), [按钮标识类型] VARCHAR(2), [控件类型] VARCHAR(6))",
                  "insert into 网址 values (null, '网银', 'https://bank.cn/', '工作', '', 'li', 'pw', 'u', "
                  "'p', "
                  "'0', 'go', '0', '按钮')"})
                QVERIFY2(query.exec(QString::fromUtf8(statement)), statement);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("older"));
        const IniFile settings(QDir(dir.path()).filePath(SettingsFileName));
        RecordTable records;
        QCOMPARE(PrepareDatabase(records, dir.path(), settings), DatabaseState::Opened);
        // The values bind in the order of the question marks, first the secret and then the name
        // that selects the row. Without the added column the statement could not succeed.
        QVERIFY(records.Update(Tables::Bookmarks, QStringLiteral("动态验证码密钥=?"),
                               QStringLiteral("名称=?"),
                               {QStringLiteral("JBSWY3DPEHPK3PXP"), QStringLiteral("网银")}));
        // The old account beside the new secret shows both halves at once: the row survived and
        // the column can be used.
        QCOMPARE(records.ReadRows(Tables::Bookmarks, {Columns::Account, Columns::OtpSecret}, {}),
                 (QList<QStringList>{{"li", "JBSWY3DPEHPK3PXP"}}));
    }

    void foreignFileIsNeverTouched_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<DatabaseState>("state");
        // The row from the fixture is added only if that file opens; the two rows below need no
        // fixture and run regardless.
        QFile fixture(QStringLiteral(QAVEX_SHARED_DIR "/fixtures/legacy/qavex.mdb"));
        if (fixture.open(QIODevice::ReadOnly))
            QTest::newRow("Jet database cut short")
                << fixture.read(155000) << DatabaseState::UnreadableLegacy;
        QTest::newRow("text") << QByteArray("not a database\n") << DatabaseState::NotADatabase;
        // These 11 bytes are the beginning of the 16-byte header of an SQLite file, so a check
        // that compares only as many bytes as it finds would wrongly accept them.
        QTest::newRow("SQLite header cut short") << QByteArray("SQLite form") << DatabaseState::NotADatabase;
    }

    void foreignFileIsNeverTouched()
    {
        QFETCH(QByteArray, content);
        QFETCH(DatabaseState, state);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qavex.mdb"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        // Closing flushes the content to disk before PrepareDatabase looks at it.
        file.close();

        const IniFile settings(QDir(dir.path()).filePath(SettingsFileName));
        RecordTable records;
        QCOMPARE(PrepareDatabase(records, dir.path(), settings), state);
        QVERIFY(!records.IsOpen());
        QCOMPARE(ReadBytes(path), content);
        // No settings file either: a refused start must not leave first-start values beside a file
        // it did not take.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"qavex.mdb"});
    }

    void danglingLinkIsNotFollowed()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("elsewhere/qavex.mdb"));
        // The directory the link points into has to exist. Otherwise creating the file through the
        // link would fail anyway and the test would prove nothing.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("elsewhere")));
        QVERIFY(QFile::link(target, dir.filePath(QStringLiteral("qavex.mdb"))));
        RecordTable records;
        QCOMPARE(PrepareDatabase(records, dir.path(), IniFile(dir.filePath(SettingsFileName))),
                 DatabaseState::Failed);
        QVERIFY(!QFile::exists(target));
        // Asks about the link itself, since QFile::exists follows links and reports false for one
        // whose target is missing.
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("qavex.mdb"))).isSymLink());
    }

    void anotherProgramsSqliteFileIsRefused()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qavex.mdb"));
        {
            // A real SQLite file with a table that is not ours: its header is valid, so the
            // refusal has to come from what is inside.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery(QStringLiteral("create table notes(id integer, text varchar(10))"), db);
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
        // Taken after the connection is closed and removed, so that the bytes are final before
        // they serve as the reference.
        const QByteArray before = ReadBytes(path);
        RecordTable records;
        QCOMPARE(PrepareDatabase(records, dir.path(), IniFile(dir.filePath(SettingsFileName))),
                 DatabaseState::NotADatabase);
        QVERIFY(!records.IsOpen());
        QCOMPARE(ReadBytes(path), before);
    }

    // What a kill during creation or during a backup copy left is cleared at the next start, and
    // only that: the user's own files named like ours stay, however like. What holds passwords is
    // readable by its owner only.
    void leftoversGoAndPasswordsAreTheOwnersOnly()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qavex.mdb"));
        QVERIFY(CreateDatabaseFile(path));
        // Opens the file to group and others on purpose, so that the last check can show the start
        // narrowing it again.
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ReadGroup | QFileDevice::ReadOther));
        // Names that come close to ours in different ways: our prefix with another ending, a
        // random-looking suffix without the prefix, and even the full pattern (Zz99Yy) that no
        // record mentions. Matching by pattern alone would delete some of them.
        const QStringList users{"qavex.mdb.backup",
                                "qavex.mdb.before",
                                "qavex.mdb.Ab12Cd",
                                "qavex.mdb.Ab12Cd-journal",
                                "qavex.mdb.jet",
                                "qavex.mdb.jet.2",
                                ".qavex-creating-qavex.mdb.backup",
                                ".qavex-creating-qavex.mdb.Zz99Yy"};
        // What a kill leaves: the name written down before the making began, the half-made file.
        const QStringList ours{".qavex-creating-qavex.mdb", ".qavex-creating-qavex.mdb.Ab12Cd",
                               ".qavex-creating-qavex.mdb.Ab12Cd-journal", "qavex.mdb.bak.part",
                               "qavex.mdb.bak.part-journal"};
        for (const QString& name : users + ours)
            QFile(dir.filePath(name)).open(QIODevice::WriteOnly);
        // Of the three recorded lines only the first names a half-made file, and it goes together
        // with its journal. The second leads out of the directory and the third lacks the prefix,
        // so a line in the record is not enough to have a file deleted.
        QFile record(dir.filePath(QStringLiteral(".qavex-creating-qavex.mdb")));
        QVERIFY(record.open(QIODevice::WriteOnly));
        record.write(".qavex-creating-qavex.mdb.Ab12Cd\n../qavex.mdb.backup\nqavex.mdb.before\n");
        record.close();
        RecordTable records;
        QCOMPARE(PrepareDatabase(records, dir.path(), IniFile(dir.filePath(SettingsFileName))),
                 DatabaseState::Opened);
        // The settings file is absent from the list because the database is opened here, not
        // created.
        QStringList expected = users + QStringList{"qavex.mdb"};
        // Both lists must be in the same order. Sorting is case-sensitive on both sides, so
        // "qavex.mdb.Ab12Cd" comes before "qavex.mdb.backup". Hidden is needed for the names that
        // begin with a dot.
        expected.sort();
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
        // Qt also reports the current user's rights in the bits 0x0F00. The mask removes them:
        // 0x6600 becomes 0x6000, which is ReadOwner with WriteOwner.
        QCOMPARE(QFile::permissions(path) & 0xF0FF, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    void emptyFileIsTakenForNoFile()
    {
        QTemporaryDir dir;
        // Opening for writing leaves a file of zero bytes. It counts as a first start, while a
        // file with foreign content is refused.
        QFile(dir.filePath(QStringLiteral("qavex.mdb"))).open(QIODevice::WriteOnly);
        RecordTable records;
        QCOMPARE(PrepareDatabase(records, dir.path(), IniFile(dir.filePath(QStringLiteral("qavex.ini")))),
                 DatabaseState::Created);
    }

    void failedCreationLeavesNoFile()
    {
        QTemporaryDir dir;
        // Never created, and the start must not create it either: a missing data directory is a
        // failure, not something to repair.
        const QString missing = dir.filePath(QStringLiteral("gone"));
        RecordTable records;
        QCOMPARE(PrepareDatabase(records, missing, IniFile(missing + QStringLiteral("/qavex.ini"))),
                 DatabaseState::Failed);
        QVERIFY(!QFile::exists(missing));
        QVERIFY(!CreateDatabaseFile(missing + QStringLiteral("/qavex.mdb")));
    }

    void creationNeverReplacesAFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qavex.mdb"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("mine");
        file.close();
        // Called directly, creation refuses a path that is taken and leaves the content alone; it
        // does not fall back to opening the file.
        QVERIFY(!CreateDatabaseFile(path));
        QCOMPARE(ReadBytes(path), QByteArray("mine"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"qavex.mdb"});
    }
};

QTEST_GUILESS_MAIN(DatabaseFileTest)
#include "DatabaseFileTest.moc"
