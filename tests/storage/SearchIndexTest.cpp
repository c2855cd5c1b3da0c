/*
 * Checks that the ways SearchIndex builds a search condition find the same bookmarks. initTestCase
 * fills a database file, and a server collection when one is available, with the same rows, and
 * the data table then pairs a search text with the names it must find. On the file, the literal,
 * the indexed and the automatically chosen condition are compared; on the server, the chosen one.
 * The cases only read these shared rows, so they do not depend on each other's order.
 */
#include "SearchIndex.h"
#include "DatabaseFile.h"
#include "RecordTable.h"
#include "StorageNames.h"
#include "TestServer.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs a condition and collects the names in ID order, which is the order of insertion here, so
// lists can be compared exactly. With no match, Query gives 0, the loop body is skipped and the
// list stays empty. A failed query looks the same.
QStringList Names(RecordTable& records, const SearchIndex::Condition& condition)
{
    QStringList names;
    for (RecordSet set = records.Query(Tables::Bookmarks, Columns::Name,
                                       condition.where + QStringLiteral(" order by ID"), condition.args);
         set != 0 && !records.IsAfterLast(set); records.MoveNext(set))
        names.append(records.ReadText(Columns::Name, set));
    records.CloseRecordSet();
    return names;
}

} // namespace

class SearchIndexTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    RecordTable m_records;
    // Stays closed when no server is available; Add and the changes in initTestCase then pass over
    // it.
    RecordTable m_server;

    // Inserts the row into both stores in the same order, so ordering by ID gives the same
    // sequence in each and one expected list serves both.
    void Add(const QString& name, const QString& address)
    {
        for (RecordTable* records : {&m_records, &m_server}) {
            if (records->IsOpen())
                QVERIFY(records->Insert(Tables::Bookmarks, QStringLiteral("名称,地址,分类"),
                                        {name, address, QStringLiteral("分类")}));
        }
    }

private slots:
    void initTestCase()
    {
        const QString path = m_dir.filePath(QStringLiteral("qavex.mdb"));
        QVERIFY(CreateDatabaseFile(path));
        QVERIFY(m_records.Open(path));
        // The same rows on a server, when there is one, answer the same searches.
        if (TestServer::Missing().isEmpty())
            QVERIFY(m_server.OpenServer(TestServer::NewCollection()));
        // A new file is searched through the index from its first row on; one an older qavex made
        // has none. Half the rows are there before the index, half come after it, through the triggers.
        QVERIFY(SearchIndex::Exists(m_records));
        // Puts the file in the state of one without an index. The first four rows can then reach
        // the index only through Ensure, the later ones only through the triggers.
        QVERIFY(SearchIndex::Drop(m_records));
        Add(QStringLiteral("Alpha Beta"), QStringLiteral("https://ALPHA.example/x"));
        Add(QStringLiteral("alphabet soup"), QStringLiteral("http://a.cn/"));
        Add(QStringLiteral("100%_off 特价"), QStringLiteral("https://shop.cn/100%25"));
        Add(QStringLiteral("Élan émigré"), QStringLiteral("https://élan.fr/"));
        QVERIFY(!SearchIndex::Exists(m_records));
        QVERIFY(SearchIndex::Ensure(m_records));
        QVERIFY(SearchIndex::Exists(m_records));
        Add(QStringLiteral("引号\"双\""), QStringLiteral("https://q.cn/"));
        Add(QStringLiteral("淘宝网 购物"), QStringLiteral("https://www.taobao.com/"));
        Add(QStringLiteral("🔑🔑钥匙"), QStringLiteral("https://key.cn/a\\b"));
        Add(QStringLiteral("old name"), QStringLiteral("https://gone.cn/"));
        Add(QStringLiteral("deleted one"), QStringLiteral("https://deleted.cn/"));
        for (RecordTable* records : {&m_records, &m_server}) {
            if (!records->IsOpen())
                continue;
            // Changes rows that are already indexed. If the index did not follow, "old name" and
            // "deleted" would still find something in the cases below.
            QVERIFY(records->Update(Tables::Bookmarks, QStringLiteral("名称=?"), QStringLiteral("名称=?"),
                                    {QStringLiteral("renamed"), QStringLiteral("old name")}));
            QVERIFY(records->Delete(Tables::Bookmarks, QStringLiteral("名称=?"),
                                    {QStringLiteral("deleted one")}));
        }
    }

    void indexedAndLiteralAgree_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        const QString name = Columns::Name;
        const QString address = Columns::Address;
        QTest::newRow("ASCII in either case")
            << name << "ALPHA" << QStringList{"Alpha Beta", "alphabet soup"};
        // Runs across the space in "Alpha Beta", so it must match as one piece of text and not
        // word by word.
        QTest::newRow("longer than one word") << name << "pha bet" << QStringList{"Alpha Beta"};
        QTest::newRow("% and _ as themselves") << name << "0%_o" << QStringList{"100%_off 特价"};
        // As a wildcard, the underscore would match the space in "Alpha Beta", since a_b then fits
        // "a B" in either case.
        QTest::newRow("_ is not any character") << name << "a_b" << QStringList{};
        QTest::newRow("other letters keep their case") << name << "élan" << QStringList{};
        QTest::newRow("other letters as typed") << name << "Élan" << QStringList{"Élan émigré"};
        QTest::newRow("double quotes") << name << "\"双\"" << QStringList{"引号\"双\""};
        QTest::newRow("Chinese") << name << "淘宝网" << QStringList{"淘宝网 购物"};
        // Shorter than the three characters of a trigram, so it cannot be looked up as one, but
        // the row must be found all the same.
        QTest::newRow("two characters") << name << "宝网" << QStringList{"淘宝网 购物"};
        QTest::newRow("one character") << name << "p" << QStringList{"Alpha Beta", "alphabet soup"};
        // Two characters but three UTF-16 units, because the key sign takes a surrogate pair.
        // Choosing by QString's size() would take this text for long enough for a trigram.
        QTest::newRow("two characters beyond the BMP") << name << "🔑钥" << QStringList{"🔑🔑钥匙"};
        QTest::newRow("three characters beyond the BMP") << name << "🔑🔑钥" << QStringList{"🔑🔑钥匙"};
        QTest::newRow("address, any case") << address << "TAOBAO.com" << QStringList{"淘宝网 购物"};
        QTest::newRow("backslash") << address << "a\\b" << QStringList{"🔑🔑钥匙"};
        QTest::newRow("renamed row, new name") << name << "renamed" << QStringList{"renamed"};
        QTest::newRow("renamed row, old name") << name << "old name" << QStringList{};
        QTest::newRow("deleted row") << name << "deleted" << QStringList{};
        QTest::newRow("nothing") << name << "xyz" << QStringList{};
        // Unquoted, these words and the open parenthesis would be read as operators and make the
        // query an error. The row without matches before it cannot show that, as its text is
        // plain.
        QTest::newRow("FTS syntax as text") << name << "AND OR NEAR(*" << QStringList{};
    }

    // Compares all three conditions with the same expected list, so a difference shows which of
    // them departs. Matching takes the table as well, since its choice depends on what that table
    // offers.
    void indexedAndLiteralAgree()
    {
        QFETCH(QString, column);
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        QCOMPARE(Names(m_records, SearchIndex::Literal(column, text)), found);
        QCOMPARE(Names(m_records, SearchIndex::Indexed(column, text)), found);
        QCOMPARE(Names(m_records, SearchIndex::Matching(m_records, column, text)), found);
    }

    void serverAgrees_data() { indexedAndLiteralAgree_data(); }

    void serverAgrees()
    {
        QAVEX_NEEDS_SERVER();
        QFETCH(QString, column);
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        QCOMPARE(Names(m_server, SearchIndex::Matching(m_server, column, text)), found);
    }

    void serverSearchUsesTheTrigramIndex()
    {
        QAVEX_NEEDS_SERVER();
        // Planned as on a large table, where a scan costs: the plan goes through the index.
        const SearchIndex::Condition condition =
            SearchIndex::Matching(m_server, Columns::Name, QStringLiteral("淘宝网"));
        // EXPLAIN is run as plain text here, so the bound argument is written into the condition.
        // Every ? receives the first argument, and the text has no quote that would need doubling.
        QString where = condition.where;
        where.replace(u'?', QStringLiteral("'%1'").arg(condition.args[0].toString()));
        {
            // A separate connection, so the planner setting below does not affect m_server. The
            // inner block ends the lives of the query and the database object before
            // removeDatabase, which needs the connection to be out of use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("plan"));
            const ServerAddress& server = m_server.Server();
            db.setHostName(server.host);
            db.setPort(server.port);
            db.setDatabaseName(server.database);
            db.setUserName(server.user);
            QVERIFY(db.open());
            QSqlQuery query(db);
            // With so few rows PostgreSQL would prefer to scan the table, and the plan would say
            // nothing about whether the condition can use the index.
            QVERIFY(query.exec(QStringLiteral("set enable_seqscan = off")));
            QVERIFY(query.exec(QStringLiteral("explain select ID from 网址 where ") + where));
            QStringList plan;
            while (query.next())
                plan.append(query.value(0).toString());
            QVERIFY2(plan.join(u'\n').contains(QStringLiteral("网址_名称_三元")),
                     qPrintable(plan.join(u'\n')));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("plan"));
    }
};

QTEST_GUILESS_MAIN(SearchIndexTest)
#include "SearchIndexTest.moc"
