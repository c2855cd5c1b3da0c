/*
 * Checks RecordTable against real storage: statements, record sets, transactions, ID lists and
 * lost connections. The constructor flag picks the backend, and OpenNew turns it into a fresh
 * database file or a fresh server collection, so the shared cases need no branches of their own
 * for opening. Cases that concern one backend leave early on the other. In the connection cases,
 * running the event loop marks the end of one user act; until it has run, a lost connection is not
 * opened again.
 */
#include "RecordTable.h"
#include "DatabaseFile.h"
#include "SearchIndex.h"
#include "StorageNames.h"
#include "TestServer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// Every case runs twice: on an SQLite file, and on a collection on a PostgreSQL server.
class RecordTableTest : public QObject {
    Q_OBJECT

public:
    explicit RecordTableTest(bool onServer) : m_onServer(onServer) {}

private:
    bool m_onServer;
    QTemporaryDir m_dir;
    // Raised before use, so the files are db1.mdb, db2.mdb and so on. All cases of one run share
    // m_dir, and the counter keeps them from meeting each other's rows.
    int m_files = 0;

    bool OpenNew(RecordTable& table)
    {
        return m_onServer ? table.OpenServer(TestServer::NewCollection()) : table.Open(NewDatabase());
    }

    // Ends the whole run through qFatal when the file cannot be made: QVERIFY returns without a
    // value and so cannot stand in a function that returns a path.
    QString NewDatabase()
    {
        const QString path = m_dir.filePath(QStringLiteral("db%1.mdb").arg(++m_files));
        if (!CreateDatabaseFile(path))
            qFatal("cannot create %s", qPrintable(path));
        return path;
    }

    // Inserts one row per address, in list order, which the order checks rely on. A failed QVERIFY
    // returns from this helper only: the case is marked as failed, but its caller goes on.
    static void AddHistory(RecordTable& table, const QStringList& addresses)
    {
        for (const QString& address : addresses)
            QVERIFY(table.Insert(Tables::History, Columns::Address, {address}));
    }

    // Reads the addresses of the whole table through ReadColumn, which does not disturb an open
    // record set. A failed read shows up as an empty list.
    static QStringList History(RecordTable& table)
    {
        QStringList addresses;
        table.ReadColumn(addresses, Tables::History, Columns::Address);
        return addresses;
    }

private slots:
    // Qt Test calls this before the first case, so the need for a server is settled once, and the
    // file run does not depend on it.
    void initTestCase()
    {
        if (m_onServer)
            QAVEX_NEEDS_SERVER();
    }

    // A row another machine holds locked fails the change, with the server's reason, rather than
    // holding the act until the other lets go.
    void rowLockedElsewhereFailsTheChange()
    {
        if (!m_onServer)
            return;
        const ServerAddress server = TestServer::NewCollection();
        RecordTable mine;
        RecordTable other;
        QVERIFY(mine.OpenServer(server) && other.OpenServer(server));
        AddHistory(mine, {QStringLiteral("a")});
        QVERIFY(other.BeginTransaction());
        // PostgreSQL keeps the row locked until this transaction ends, so the update stays open
        // while the other connection tries the same row.
        QVERIFY(other.Update(Tables::History, QStringLiteral("地址=?"), {}, {QStringLiteral("held")}));
        QVERIFY(!mine.Update(Tables::History, QStringLiteral("地址=?"), {}, {QStringLiteral("mine")}));
        QVERIFY2(mine.LastError().contains(QStringLiteral("lock")), qPrintable(mine.LastError()));
        // Releases the lock and drops "held", after which the same update from the first
        // connection must succeed.
        QVERIFY(other.Rollback());
        QVERIFY(mine.Update(Tables::History, QStringLiteral("地址=?"), {}, {QStringLiteral("mine")}));
        QCOMPARE(History(mine), QStringList{"mine"});
    }

    // A server that stops answering (its process stopped) fails the act within the deadline and
    // counts as lost; once it answers again the next act opens the connection anew. Whether the
    // unanswered statement was done is not known (here the server does it when it wakes). Long
    // statements are ended by the server itself first.
    void silentServerFailsTheActWithinTheDeadline()
    {
        if (!m_onServer)
            return;
        RecordTable mine;
        QVERIFY(mine.OpenServer(TestServer::NewCollection()));
        AddHistory(mine, {QStringLiteral("a")});
        // Aggregates give exactly one row however many the table holds, which lets a table read
        // return facts about the session. With value(0), a failed read gives an empty list, so the
        // checks below fail instead of an index running out of range.
        const QStringList session =
            mine.ReadRows(Tables::History,
                          {QStringLiteral("max(pg_backend_pid())"),
                           QStringLiteral("max(current_setting('statement_timeout'))")},
                          {})
                .value(0);
        QCOMPARE(session.value(1), QStringLiteral("15s"));
        const pid_t backend = session.value(0).toInt();
        // Must come before kill: toInt() gives 0 for text that is no number, and kill(0, SIGSTOP)
        // would stop the test's own process group.
        QVERIFY(backend > 0);
        // A stopped process keeps its socket open, so the client meets silence rather than a
        // closed connection. The process ID comes from the server, so this works only with a
        // server on the same machine.
        QVERIFY(kill(backend, SIGSTOP) == 0);
        const bool changed = mine.Insert(Tables::History, Columns::Address, {QStringLiteral("lost")});
        // Sent before the result is checked. A QVERIFY that failed first would return and leave
        // the server process stopped.
        kill(backend, SIGCONT);
        QVERIFY(!changed);
        QVERIFY(mine.ConnectionLost());
        QVERIFY2(mine.LastError().contains(QStringLiteral("timed out")), qPrintable(mine.LastError()));
        // Lets the event loop run, which ends the failed act; the insert below may then reconnect.
        QTest::qWait(0);
        AddHistory(mine, {QStringLiteral("b")});
        const QStringList history = History(mine);
        // Checks only the two ends, since both a,b and a,lost,b are valid outcomes.
        QVERIFY2(history.first() == "a" && history.last() == "b", qPrintable(history.join(u',')));
    }

    void idsFarApartAreAllListed_data()
    {
        // In the order of their rows' sites: a whole table's IDs are read from that index, so
        // this is the order they come in.
        QTest::addColumn<QList<qint64>>("ids");
        // The last ID is beyond 32 bits, so a list that narrowed its IDs to int would not match.
        QTest::newRow("far apart") << QList<qint64>{1, 2, 2000000, 2000001, 9000000000};
        // Gives the 300 IDs from 20000300 down to 20000001, a dense block that starts far from 1.
        QList<qint64> numberedOn;
        for (qint64 id = 20000300; id > 20000000; --id)
            numberedOn.append(id);
        QTest::newRow("numbered on after emptying, from the highest down") << numberedOn;
        QTest::newRow("numbered on, one far below") << (numberedOn + QList<qint64>{3});
        // The second far from the first while few are met, the whole dense in the end.
        QList<qint64> farSecond{1, 1100000};
        // Adds 2 to 3000 after 1 and 1100000. With two rows read, the IDs look widely scattered;
        // with all 3001 read, all but one lie close together.
        for (qint64 id = 2; id <= 3000; ++id)
            farSecond.append(id);
        QTest::newRow("one far while few are met") << farSecond;
    }

    // IDs far apart (many deletions, a merged file, a sequence taken ahead) or far from the first
    // (a collection emptied and filled again) are listed all, in every list the window reads: the
    // whole table, a category, a search, the whole table aside.
    void idsFarApartAreAllListed()
    {
        QFETCH(QList<qint64>, ids);
        RecordTable table;
        QVERIFY(OpenNew(table));
        const QString columns =
            Columns::Id + u',' + Columns::Name + u',' + Columns::Address + u',' + Columns::Category;
        for (qsizetype at = 0; at < ids.size(); ++at)
            QVERIFY2(table.Insert(Tables::Bookmarks, columns,
                                  {ids[at], QStringLiteral("网站%1").arg(ids[at]),
                                   QStringLiteral("http://s%1.cn/").arg(at, 6, 10, QChar(u'0')),
                                   QStringLiteral("分类")}),
                     qPrintable(table.LastError()));
        // The comparison below is exact in order too, so each list has to come in ascending ID
        // order, whatever order the rows went in.
        std::vector<qint64> expected(ids.begin(), ids.end());
        std::sort(expected.begin(), expected.end());
        // Ensure runs on both backends, but only the file run requires it to report success.
        QVERIFY(SearchIndex::Ensure(table) || m_onServer);
        const SearchIndex::Condition search =
            SearchIndex::Matching(table, Columns::Name, QStringLiteral("网站"));
        // May come back empty, in which case the fourth list below falls back to a plain ReadIds
        // and the case still has four lists to compare.
        const auto whole = table.IdReaderAside(Tables::Bookmarks);
        // Each entry is an optional, so a failed read (no value) stays distinct from a table
        // without rows (an empty vector).
        const std::vector<std::optional<std::vector<qint64>>> lists{
            table.ReadIds(Tables::Bookmarks),
            table.ReadIds(Tables::Bookmarks, Columns::Category + QStringLiteral("=?"),
                          {QStringLiteral("分类")}),
            table.ReadIds(Tables::Bookmarks, search.where + QStringLiteral(" order by ID"), search.args),
            whole ? whole.read() : table.ReadIds(Tables::Bookmarks),
        };
        for (const auto& listed : lists) {
            QVERIFY2(listed, qPrintable(table.LastError()));
            QCOMPARE(*listed, expected);
        }
    }

    void hostileValuesAreStoredAndMatchedAsThemselves_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("single quote") << "it's";
        QTest::newRow("double quotes") << "say \"hi\"";
        QTest::newRow("quote that closes the literal") << "' or '1'='1";
        QTest::newRow("like wildcards") << "100%_off";
        QTest::newRow("statement after a semicolon") << "x'; delete from 网址; --";
        QTest::newRow("comment") << "-- x";
        // The explicit length of 12 (6 + 1 + 5) carries the text past the NUL. Without it the
        // conversion would stop at "before" and the row would test nothing special.
        QTest::newRow("NUL byte") << QString::fromUtf16(u"before\0after", 12);
        QTest::newRow("10,000 characters") << QString(10000, u'长');
        QTest::newRow("backslash and newline") << "a\\b\nc";
    }

    // Sends each value through insert, exists, query, update and delete as a bound argument. A
    // value that leaked into the SQL text would break the statement or change which rows it
    // reaches; the second row in the table is there to show the latter.
    void hostileValuesAreStoredAndMatchedAsThemselves()
    {
        QFETCH(QString, value);
        RecordTable table;
        QVERIFY(OpenNew(table));
        const QString bookmarkColumns = Columns::Name + u',' + Columns::Address + u',' + Columns::Category;
        if (m_onServer && value.contains(QChar(0))) {
            // PostgreSQL's text holds no NUL: refused, and said why, rather than cut short.
            QVERIFY(
                !table.Insert(Tables::Bookmarks, bookmarkColumns, {value, value, QStringLiteral("分类")}));
            QVERIFY(!table.LastError().isEmpty());
            QVERIFY(!table.ConnectionLost());
            return;
        }
        // This row holds the value as its category while its address is x, so conditions on the
        // address must pass it by even though the value occurs in it.
        QVERIFY(table.Insert(Tables::Bookmarks, bookmarkColumns,
                             {QStringLiteral("旁观者"), QStringLiteral("x"), value}));
        QVERIFY(table.Insert(Tables::Bookmarks, bookmarkColumns, {value, value, QStringLiteral("分类")}));

        QVERIFY(table.Exists(Tables::Bookmarks, Columns::Address, QStringLiteral("地址=?"), {value}));
        QVERIFY(!table.Exists(Tables::Bookmarks, Columns::Address, QStringLiteral("地址=?"), {value + u'!'}));

        QVERIFY(table.Query(Tables::Bookmarks, QStringLiteral("*"), QStringLiteral("地址=?"), {value}) != 0);
        QCOMPARE(table.ReadText(Columns::Name), value);
        // One step has to reach the end, which shows that exactly one row matched. For the value
        // 100%_off this also means % and _ did not act as wildcards.
        table.MoveNext();
        QVERIFY(table.IsAfterLast());
        table.CloseRecordSet();

        // Adds a single quote to each value, so even -- x is updated to a text with a quote in it.
        const QString changed = value + QStringLiteral("'改");
        // Arguments are bound in the order of the placeholders: first those of the assignment,
        // then those of the condition. Swapped, the update would look for the new name among the
        // addresses and change nothing.
        QVERIFY(table.Update(Tables::Bookmarks, QStringLiteral("名称=?"), QStringLiteral("地址=?"),
                             {changed, value}));
        QVERIFY(table.Query(Tables::Bookmarks, {}, QStringLiteral("地址=?"), {value}) != 0);
        QCOMPARE(table.ReadText(Columns::Name), changed);
        table.CloseRecordSet();

        QVERIFY(table.Delete(Tables::Bookmarks, QStringLiteral("地址=?"), {value}));
        QVERIFY(!table.Exists(Tables::Bookmarks, {}, QStringLiteral("地址=?"), {value}));

        // The other row is untouched by every statement above.
        QVERIFY(table.Query(Tables::Bookmarks, {}, QStringLiteral("地址=?"), {QStringLiteral("x")}) != 0);
        QCOMPARE(table.ReadText(Columns::Name), QStringLiteral("旁观者"));
        QCOMPARE(table.ReadText(Columns::Category), value);
        table.CloseRecordSet();
    }

    // Goes through the same refusals twice: round 0 on a table that was never opened, round 1 on
    // the one that round 0 opened, filled and closed. The row added in between matters, as a read
    // that still reached the old file would find it.
    void everythingFailsBeforeOpenAndAfterClose()
    {
        RecordTable table;
        for (int round = 0; round < 2; ++round) {
            QVERIFY(!table.Insert(Tables::History, Columns::Address, {QStringLiteral("a")}));
            QVERIFY(!table.Exists(Tables::History, {}, QStringLiteral("1=1")));
            QVERIFY(!table.Update(Tables::History, QStringLiteral("地址=?"), {}, {QStringLiteral("b")}));
            QCOMPARE(table.Query(Tables::History, {}), 0);
            QVERIFY(table.IsAfterLast());
            QCOMPARE(table.ReadText(Columns::Address), QString(""));
            // Filled beforehand, so the check shows that ReadColumn clears the list even when it
            // cannot read.
            QStringList column{QStringLiteral("stale")};
            QCOMPARE(table.ReadColumn(column, Tables::History, Columns::Address), 0);
            QVERIFY(column.isEmpty());
            QVERIFY(!table.Delete(Tables::History, QStringLiteral("1=1")));
            QVERIFY(!table.DeleteAll(Tables::History));

            QVERIFY(OpenNew(table));
            AddHistory(table, {QStringLiteral("a")});
            table.Close();
            QVERIFY(!table.IsOpen());
        }
    }

    void openRefusesMissingAndForeignFiles()
    {
        if (m_onServer)
            QSKIP("a file's case");
        RecordTable table;
        const QString missing = m_dir.filePath(QStringLiteral("missing.mdb"));
        QVERIFY(!table.Open(missing));
        // SQLite by default creates a file that is not there, so a refused open must also be shown
        // to leave nothing behind.
        QVERIFY(!QFile::exists(missing));

        const QString foreign = m_dir.filePath(QStringLiteral("jet.mdb"));
        // The length is given because the text contains zero bytes and would otherwise end at the
        // first one: 4 + 15 + 1 = 20 bytes, then 4000 of filler.
        const QByteArray jet =
            QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) + QByteArray(4000, '\x5a');
        QFile file(foreign);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(jet);
        file.close();
        QVERIFY(!table.Open(foreign));
        QVERIFY(!table.Insert(Tables::History, Columns::Address, {QStringLiteral("a")}));
        // Reads the file back after the refused open and the refused insert; not one byte may
        // differ.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), jet);
    }

    void readerWalksRowsInStoredOrder()
    {
        RecordTable table;
        QVERIFY(OpenNew(table));
        // Deliberately unsorted, so a reader that ordered by address would give a, b, c and fail.
        AddHistory(table, {QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b")});

        const RecordSet rows = table.Query(Tables::History, {});
        QVERIFY(rows != 0);
        QStringList read;
        // Query leaves the set on its first row, so each row is read before MoveNext. Calling
        // MoveNext first would lose "c".
        while (!table.IsAfterLast(rows)) {
            read.append(table.ReadText(Columns::Address, rows));
            table.MoveNext(rows);
        }
        table.CloseRecordSet(rows);
        QCOMPARE(read, (QStringList{"c", "a", "b"}));
        QVERIFY(table.IsAfterLast());
    }

    // Zero stands both for no matching row and for a failed query, such as one on a table that
    // does not exist. Closing with no set open must do no harm.
    void queryWithoutRowsReturnsZero()
    {
        RecordTable table;
        QVERIFY(OpenNew(table));
        AddHistory(table, {QStringLiteral("a")});
        QCOMPARE(table.Query(Tables::History, {}, QStringLiteral("地址=?"), {QStringLiteral("zz")}), 0);
        QVERIFY(table.IsAfterLast());
        table.CloseRecordSet();
        QCOMPARE(table.Query(QStringLiteral("no_such_table"), {}), 0);
        QVERIFY(table.IsAfterLast());
    }

    void readColumnLeavesTheReaderAlone()
    {
        RecordTable table;
        QVERIFY(OpenNew(table));
        AddHistory(table, {QStringLiteral("a"), QStringLiteral("b")});
        QVERIFY(table.Query(Tables::History, {}) != 0);
        QCOMPARE(table.ReadText(Columns::Address), QStringLiteral("a"));

        // Reads the whole table while the set above still stands on "a"; the MoveNext after it
        // must arrive at "b", not at the end or back at the start.
        QCOMPARE(History(table), (QStringList{"a", "b"}));

        table.MoveNext();
        QCOMPARE(table.ReadText(Columns::Address), QStringLiteral("b"));
        table.CloseRecordSet();
    }

    // Whether or not it finds a row, Exists must leave no current record set, so callers have
    // nothing to close after it.
    void existsLeavesNoRecordSet()
    {
        RecordTable table;
        QVERIFY(OpenNew(table));
        AddHistory(table, {QStringLiteral("a")});
        QVERIFY(!table.Exists(Tables::History, Columns::Address, QStringLiteral("地址=?"),
                              {QStringLiteral("b")}));
        QVERIFY(table.IsAfterLast());
        QVERIFY(
            table.Exists(Tables::History, Columns::Address, QStringLiteral("地址=?"), {QStringLiteral("a")}));
        QVERIFY(table.IsAfterLast());
    }

    void updateWithoutConditionChangesEveryRow()
    {
        RecordTable table;
        QVERIFY(OpenNew(table));
        AddHistory(table, {QStringLiteral("a"), QStringLiteral("b")});
        // The empty third argument is the condition, and for Update it means the whole table.
        QVERIFY(table.Update(Tables::History, QStringLiteral("地址=?"), {}, {QStringLiteral("z")}));
        QCOMPARE(History(table), (QStringList{"z", "z"}));
    }

    // Unlike Update, Delete refuses an empty condition, so a condition left blank by mistake
    // cannot empty a table. Emptying one takes the separate DeleteAll.
    void deleteNeedsACondition()
    {
        RecordTable table;
        QVERIFY(OpenNew(table));
        AddHistory(table, {QStringLiteral("a"), QStringLiteral("b")});
        QVERIFY(!table.Delete(Tables::History, {}));
        QCOMPARE(History(table).size(), 2);
        QVERIFY(table.DeleteAll(Tables::History));
        QVERIFY(History(table).isEmpty());
    }

    void rolledBackStatementsLeaveNothing()
    {
        RecordTable table;
        QVERIFY(OpenNew(table));
        QVERIFY(table.BeginTransaction());
        AddHistory(table, {QStringLiteral("a"), QStringLiteral("b")});
        // Written out to the file before the end, a long transaction is still undone whole.
        QStringList many;
        for (int i = 0; i < 3000; ++i)
            many.append(QStringLiteral("https://%1.cn/").arg(i));
        AddHistory(table, many);
        // Called in the middle of the transaction, with rows before and after it, so the rollback
        // has to undo both those already written out and the later "z".
        table.WriteOutChanges();
        AddHistory(table, {QStringLiteral("z")});
        QVERIFY(table.Rollback());
        QVERIFY(History(table).isEmpty());
        if (!m_onServer) {
            // A second connection reads what is really in the file, apart from anything the first
            // one holds in memory. SQLite offers its integrity check as a table as well, which
            // ReadRows can query; a sound file gives the single row "ok".
            RecordTable other;
            QVERIFY(other.Open(table.Path()));
            QVERIFY(History(other).isEmpty());
            QCOMPARE(other.ReadRows(QStringLiteral("pragma_integrity_check"), {QStringLiteral("*")}, {}),
                     QList<QStringList>{{QStringLiteral("ok")}});
        }
        // The connection must be usable for a new transaction after the rollback, and only the row
        // committed here may be found.
        QVERIFY(table.BeginTransaction());
        AddHistory(table, {QStringLiteral("c")});
        QVERIFY(table.Commit());
        QCOMPARE(History(table), QStringList{"c"});
    }

    void serverStoresAnAddressOnce()
    {
        if (!m_onServer)
            QSKIP("the server's unique index");
        const ServerAddress server = TestServer::NewCollection();
        RecordTable first;
        RecordTable second;
        QVERIFY(first.OpenServer(server) && second.OpenServer(server));
        const QString columns = Columns::Name + u',' + Columns::Address;
        QVERIFY(first.Insert(Tables::Bookmarks, columns,
                             {QStringLiteral("一"), QStringLiteral("https://a.cn/")}));
        QVERIFY(first.LastInsertId() > 0);
        // Both connections use one collection, so the second meets an address it did not store
        // itself. The failure has to be recognisable as a duplicate, apart from other errors.
        QVERIFY(!second.Insert(Tables::Bookmarks, columns,
                               {QStringLiteral("二"), QStringLiteral("https://a.cn/")}));
        QVERIFY(second.LastFailureWasDuplicate());
        QVERIFY(second.Insert(Tables::Bookmarks, columns,
                              {QStringLiteral("二"), QStringLiteral("https://b.cn/")}));
        QVERIFY(!second.LastFailureWasDuplicate() || second.LastInsertId() > first.LastInsertId());
        QCOMPARE(second.ReadIds(Tables::Bookmarks)->size(), size_t(2));
    }

    void serverChangesAreAnnouncedToTheOthers()
    {
        if (!m_onServer)
            QSKIP("the server's notifications");
        const ServerAddress server = TestServer::NewCollection();
        RecordTable watcher;
        RecordTable writer;
        QVERIFY(watcher.OpenServer(server) && writer.OpenServer(server));
        int told = 0;
        QObject context;
        QVERIFY(watcher.WatchOtherChanges(&context, [&told] { ++told; }));
        // Its own changes are not news to it.
        QVERIFY(watcher.Insert(Tables::Categories, Columns::CategoryName, {QStringLiteral("自己的")}));
        // Gives a wrong notification time to arrive; checked at once, the count would be 0 in
        // either case.
        QTest::qWait(300);
        QCOMPARE(told, 0);
        QVERIFY(writer.Insert(Tables::Categories, Columns::CategoryName, {QStringLiteral("别人的")}));
        QTRY_COMPARE_WITH_TIMEOUT(told, 1, 1000);
        // No bookmark was inserted in this case, yet the delete counts as a change and raises the
        // count to 2.
        QVERIFY(writer.Delete(Tables::Bookmarks, QStringLiteral("1=1")));
        QTRY_COMPARE_WITH_TIMEOUT(told, 2, 1000);
        // A connection opened again listens again.
        TestServer::DropConnections(server);
        QVERIFY(!watcher.Exists(Tables::Categories, Columns::Id, QStringLiteral("1=1")));
        QVERIFY(watcher.ConnectionLost());
        QCoreApplication::processEvents();
        QVERIFY(watcher.Exists(Tables::Categories, Columns::Id, QStringLiteral("1=1")));
        // The drop cut both connections, so the writer too needs one failed statement and a turn
        // of the event loop before it reconnects. The failed insert announces nothing, which is
        // why the count ends at 3.
        QVERIFY(!writer.Insert(Tables::Categories, Columns::CategoryName, {QStringLiteral("第三")}));
        QCoreApplication::processEvents();
        QVERIFY(writer.Insert(Tables::Categories, Columns::CategoryName, {QStringLiteral("第三")}));
        QTRY_COMPARE_WITH_TIMEOUT(told, 3, 1000);
    }

    void serverConnectionLostIsToldAndOpenedAgain()
    {
        if (!m_onServer)
            QSKIP("a server's connection");
        const ServerAddress server = TestServer::NewCollection();
        RecordTable table;
        QVERIFY(table.OpenServer(server));
        QStringList told;
        table.OnConnectionLost([&told](const QString& reason) { told.append(reason); });
        AddHistory(table, {QStringLiteral("before")});

        // Lost outside a transaction: that statement fails and says so, the next one reconnects.
        TestServer::DropConnections(server);
        QVERIFY(!table.Insert(Tables::History, Columns::Address, {QStringLiteral("lost")}));
        QVERIFY(table.ConnectionLost());
        QCOMPARE(told.size(), 1);
        QVERIFY(!told[0].isEmpty());
        // Not within the same act: what the user asked after the failure reconnects.
        QVERIFY(!table.Insert(Tables::History, Columns::Address, {QStringLiteral("same act")}));
        QCoreApplication::processEvents();
        AddHistory(table, {QStringLiteral("after")});
        QVERIFY(!table.ConnectionLost());

        // Lost inside a transaction: nothing after it is stored until the transaction is given up.
        QVERIFY(table.BeginTransaction());
        AddHistory(table, {QStringLiteral("in transaction")});
        TestServer::DropConnections(server);
        QVERIFY(!table.Insert(Tables::History, Columns::Address, {QStringLiteral("x")}));
        QVERIFY(!table.Insert(Tables::History, Columns::Address, {QStringLiteral("y")}));
        // Commit must fail as well: a reconnect inside the transaction would store the later rows
        // without "in transaction", breaking it in two.
        QVERIFY(!table.Commit());
        table.Rollback();
        QCoreApplication::processEvents();
        QCOMPARE(History(table), (QStringList{"before", "after"}));
        // The handler is called once per loss, not once per failed statement: two drops give 2,
        // although five calls failed in between.
        QCOMPARE(told.size(), 2);

        // A server that is not there at all fails to open, with the reason.
        ServerAddress nowhere = server;
        // Only the port differs from the working address, so the failure comes from connecting and
        // not from the database or the user.
        nowhere.port = 1;
        RecordTable unreachable;
        QVERIFY(!unreachable.OpenServer(nowhere));
        QVERIFY(!unreachable.LastError().isEmpty());
        QVERIFY(!unreachable.IsOpen());
    }
};

// Written out because the QTEST macros run a single test object. The bitwise | evaluates both
// runs, where || would skip one after a failure in the other, and the exit code is nonzero if
// either has failures.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    RecordTableTest onFile(false);
    RecordTableTest onServer(true);
    return QTest::qExec(&onFile, argc, argv) | QTest::qExec(&onServer, argc, argv);
}
#include "RecordTableTest.moc"
