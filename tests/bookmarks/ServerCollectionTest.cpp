/*
 * Runs the bookmark window and the command line on a PostgreSQL server and checks what they store,
 * show and say. PointAt writes the settings that choose the server and has to come before
 * c.Start() or CommandLine::Run, while a second RecordTable connection plays another machine or an
 * administrator. Trouble is made on purpose: refused ports, dropped connections, a SilentServer
 * that takes connections without answering, a ServerProxy that falls silent, a stopped backend
 * process. The last tests copy a local collection up to the server. Dialog handlers, answers and
 * cancellers are set up before the act that needs them, since that act may not return until the
 * dialogs are done.
 */
#include "BookmarkListModel.h"
#include "BookmarkListView.h"
#include "BookmarkTexts.h"
#include "BookmarkTransfer.h"
#include "Collection.h"
#include "CommandLine.h"
#include "DatabaseLocationDialog.h"
#include "IniFile.h"
#include "PasswordProtectionDialog.h"
#include "RecordTable.h"
#include "ServerProxy.h"
#include "ServerSchema.h"
#include "SilentServer.h"
#include "StorageNames.h"
#include "TestServer.h"
#include "WindowProbes.h"

#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace {

// Keeps the derivation short where a test needs a primary password but not its real cost.
const PrimaryPasswordCost Cheap{1, 8192};

void PointAt(Collection& c, const ServerAddress& server)
{
    // Replaces the whole settings file. A second call on the same collection therefore points it
    // at another server for the next start or command.
    c.WriteSettings(
        QStringLiteral("[数据库]\n位置=PostgreSQL 服务器\n主机=%1\n端口=%2\n数据库名=%3\n用户名=%4\n")
            .arg(server.host, QString::number(server.port), server.database, server.user)
            .toUtf8());
}

QStringList ServerColumn(const ServerAddress& server, const QString& table, const QString& column)
{
    // Reads over a connection of its own, so it sees what is committed on the server, whatever the
    // window believes. An unreachable server gives a marker that no stored name equals, so it is
    // not mistaken for an empty table.
    RecordTable records;
    if (!records.OpenServer(server))
        return {QStringLiteral("<unreachable>")};
    QStringList values;
    // The last argument is a condition; the one that holds for every row is there to carry the
    // order. Sorted by ID, the newest row comes last, which callers rely on when they take last().
    records.ReadColumn(values, table, column, QStringLiteral("1=1 order by ID"));
    return values;
}

// Whether an import's rows are reaching the server (its COPY under way).
bool RowsArriving(const ServerAddress& server)
{
    // Looks at the statements the server's sessions report. The pattern is bound to the beginning
    // of the text, so this query, which has the words further in, does not count itself; ilike
    // takes COPY in either case. A failed read ends up as 0.
    RecordTable records;
    return records.OpenServer(server) &&
           records.ReadRows(QStringLiteral("pg_stat_activity"), {QStringLiteral("count(*)")},
                            QStringLiteral("query ilike 'copy %'"))
                   .value(0)
                   .value(0)
                   .toInt() > 0;
}

QStringList MessageTexts(const Collection& c)
{
    QStringList texts;
    for (const auto& message : c.services.messages)
        texts.append(message.text);
    return texts;
}

// Fills in the fields without confirming, so the caller decides whether 测试连接 or 确定 comes next.
void FillServerFields(DatabaseLocationDialog& dialog, const ServerAddress& server)
{
    dialog.服务器按钮->setChecked(true);
    dialog.主机框->setText(server.host);
    dialog.端口框->setValue(server.port);
    dialog.数据库框->setText(server.database);
    dialog.用户框->setText(server.user);
}

// Picks the server in "数据库位置" as a user fills it in, once the dialog is open.
// The next 数据库位置 dialog that stands modal, past the progress dialogs before it.
void WhenLocationDialog(const std::function<void(DatabaseLocationDialog*)>& act)
{
    // Returns at once; the act runs later, from the event loop. A modal window of another kind
    // makes it look again 10 ms later, and act is copied into each handler because the caller's
    // own may be gone by then.
    WhenModal([act](QWidget* modal) {
        if (auto* dialog = qobject_cast<DatabaseLocationDialog*>(modal))
            act(dialog);
        else
            QTimer::singleShot(10, [act] { WhenLocationDialog(act); });
    });
}

void ChooseServerInDialog(const ServerAddress& server)
{
    // Has to be called before the menu item that opens the dialog, which blocks until the dialog
    // is over. The address is captured by value, and the first modal window to appear has to be
    // the location dialog itself.
    WhenModal([server](QWidget* modal) {
        auto* dialog = qobject_cast<DatabaseLocationDialog*>(modal);
        QVERIFY(dialog);
        FillServerFields(*dialog, server);
        dialog->确定按钮->click();
    });
}

// Each address occurs once, while categories repeat by i % 7: bookmark 10 goes to 分类3. The names
// match those of SevenCategories, so a collection seeded with both has no category beyond the
// seven.
QList<Collection::Bookmark> ManyBookmarks(int count)
{
    QList<Collection::Bookmark> bookmarks;
    for (int i = 0; i < count; ++i)
        bookmarks.append({QStringLiteral("第%1个").arg(i),
                          QStringLiteral("https://site%1.cn/").arg(i),
                          QStringLiteral("分类%1").arg(i % 7),
                          {},
                          {}});
    return bookmarks;
}

QStringList SevenCategories()
{
    QStringList categories;
    for (int i = 0; i < 7; ++i)
        categories.append(QStringLiteral("分类%1").arg(i));
    return categories;
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Keeps the bookmark rows in step with the others' changes, in place: no reset.
struct ResetCount {
    // Counts from its construction on, so it is made after the window has filled its list for the
    // first time.
    explicit ResetCount(MainWindow& w) : spy(&w.Bookmarks(), &QAbstractItemModel::modelReset) {}
    QSignalSpy spy;
};

} // namespace

class ServerCollectionTest : public QObject {
    Q_OBJECT

private slots:
    // QTest runs this once before all the tests, so the need for a server is settled before any of
    // them begins.
    void initTestCase() { QAVEX_NEEDS_SERVER(); }

    void twoWindowsFollowEachOther()
    {
        // Both collections have settings of their own but name the same server, as two machines
        // would.
        const ServerAddress server = TestServer::NewCollection();
        Collection a;
        Collection b;
        PointAt(a, server);
        PointAt(b, server);
        MainWindow& wa = a.Start();
        MainWindow& wb = b.Start();
        // The first window stored the default bookmark; the second sees it on its own.
        QTRY_COMPARE_WITH_TIMEOUT(Names(wb).size(), 1, 1000);
        Type(wa, QStringLiteral("一"), QStringLiteral("https://1.cn/"), QStringLiteral("工作"));
        QTest::keyClick(wa.网站名框, Qt::Key_Return);
        Type(wa, QStringLiteral("二"), QStringLiteral("https://2.cn/"), QStringLiteral("工作"));
        QTest::keyClick(wa.网站名框, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(Names(wb).size(), 3, 1000);
        QCOMPARE(CategoryEntries(wb), (QStringList{"软件下载", "工作", "显示全部"}));
        QVERIFY(a.services.messages.isEmpty());

        // b has "二" selected and a line typed; a deletes "一" above it.
        ResetCount resets(wb);
        // b lists the default bookmark, 一 and 二, so 二 is row 2. Once a has deleted row 1, the
        // selection has to follow 二 to row 1, and the remark typed but not saved has to stay.
        SelectRows(wb, {2});
        wb.备注框->setText(QStringLiteral("正在输入"));
        SelectRows(wa, {1});
        // Answers the question asked before bookmarks are deleted.
        a.services.messageAnswers.enqueue(MessageAnswer::Yes);
        Choose(wa, BookmarkTexts::DeleteBookmarks);
        QTRY_COMPARE_WITH_TIMEOUT(Names(wb), (QStringList{Names(wa)}), 1000);
        QCOMPARE(Names(wb).size(), 2);
        QCOMPARE(wb.SelectedRows(), QList<int>{1});
        QCOMPARE(wb.Bookmarks().Cell(1, BookmarkListModel::NameColumn), QStringLiteral("二"));
        QCOMPARE(wb.备注框->text(), QStringLiteral("正在输入"));

        // a renames the category b shows.
        wb.列表框_分类->setCurrentRow(1);
        wa.列表框_分类->setCurrentRow(1);
        a.services.inputAnswers.enqueue(QStringLiteral("办公"));
        ChooseCategoryItem(wa, BookmarkTexts::RenameCategory);
        QTRY_COMPARE_WITH_TIMEOUT(CategoryEntries(wb), (QStringList{"软件下载", "办公", "显示全部"}), 1000);
        QCOMPARE(wb.SelectedCategoryRow(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(wb.Bookmarks().Cell(0, BookmarkListModel::CategoryColumn),
                                  QStringLiteral("办公"), 1000);
        // Covers the deletion and the renaming alike. A reset of the model would make the view
        // drop its selection.
        QCOMPARE(resets.spy.count(), 0);
    }

    void othersChangesWaitForOurOwnTransaction()
    {
        const ServerAddress server = TestServer::NewCollection();
        Collection c;
        PointAt(c, server);
        MainWindow& w = c.Start();
        const int shown = Names(w).size();
        // As during an import of ours: the list holds what the transaction is doing.
        QVERIFY(w.Globals().Database->BeginTransaction());
        // A separate connection outside the window's transaction, so its insert is stored for good
        // straight away.
        RecordTable other;
        QVERIFY(other.OpenServer(server));
        QVERIFY(other.Insert(
            Tables::Bookmarks, QStringLiteral("名称,地址,分类"),
            {QStringLiteral("别处"), QStringLiteral("https://other.cn/"), QStringLiteral("默认")}));
        // Gives word of the insert ample time to arrive. The list staying the same shows that it
        // is held back and not just late.
        QTest::qWait(600);
        QCOMPARE(Names(w).size(), shown);
        QVERIFY(w.Globals().Database->Commit());
        // After the commit the held change must show up without any further act.
        QTRY_COMPARE_WITH_TIMEOUT(Names(w).size(), shown + 1, 1000);
    }

    void sameAddressFromTwoMachinesIsStoredOnce()
    {
        const ServerAddress server = TestServer::NewCollection();
        Collection a;
        PointAt(a, server);
        MainWindow& w = a.Start();
        // Another machine stores the address between this one's check and its insert.
        RecordTable other;
        QVERIFY(other.OpenServer(server));
        QVERIFY(other.Insert(
            Tables::Bookmarks, QStringLiteral("名称,地址,分类"),
            {QStringLiteral("别处"), QStringLiteral("https://same.cn/"), QStringLiteral("默认")}));
        // No events are processed between the other machine's insert and this attempt, so the
        // window has had no chance to take the new row into its list.
        BookmarkRecord bookmark;
        bookmark.name = QStringLiteral("这里");
        bookmark.address = QStringLiteral("https://same.cn/");
        bookmark.category = QStringLiteral("默认");
        QVERIFY(!w.AddBookmark(bookmark));
        QCOMPARE(MessageTexts(a), QStringList{BookmarkTexts::AlreadyBookmarked});
        QCOMPARE(ServerColumn(server, Tables::Bookmarks, Columns::Name).count(QStringLiteral("这里")), 0);
        // Exactly one row has the address, and by the check before it is not the one named 这里.
        QCOMPARE(ServerColumn(server, Tables::Bookmarks, Columns::Address)
                     .count(QStringLiteral("https://same.cn/")),
                 1);
    }

    // The server's rows are read through its own statements, then ordered as the file's are.
    void serverListIsOrderedByItsHeader()
    {
        const ServerAddress server = TestServer::NewCollection();
        RecordTable other;
        QVERIFY(other.OpenServer(server));
        // Inserted out of order on purpose. The server has rows before the window starts, so no
        // default bookmark is added and the list holds just these four.
        for (const QString& name : {QStringLiteral("中国银行"), QStringLiteral("站点10"), QStringLiteral("阿里云"),
                                    QStringLiteral("站点2")})
            QVERIFY(other.Insert(Tables::Bookmarks, QStringLiteral("名称,地址,分类"),
                                 {name, QStringLiteral("https://%1.cn/").arg(name), QStringLiteral("默认")}));
        Collection a;
        PointAt(a, server);
        MainWindow& w = a.Start();
        QHeaderView* header = w.网址框->horizontalHeader();
        // Clicks into the first column's header, 10 pixels from its left edge and halfway down.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(0) + 10, header->height() / 2));
        // The Chinese names go by their sound (a, zhan, zhong) and the digits by their value, so
        // 站点2 stands before 站点10, where a plain comparison of characters would put 10 first.
        QCOMPARE(Names(w), (QStringList{"阿里云", "站点2", "站点10", "中国银行"}));
        QCOMPARE(header->sortIndicatorSection(), 0);
    }

    void serverAwayIsToldAndLosesNothingAcknowledged()
    {
        // At start: said, and nothing written anywhere else.
        {
            ServerAddress nowhere = TestServer::NewCollection();
            // Nothing is expected to listen on port 1, so the connection is refused at once
            // instead of being waited for.
            nowhere.port = 1;
            Collection c;
            PointAt(c, nowhere);
            MainWindow& w = c.Start();
            QCOMPARE(c.services.messages.size(), 1);
            // Chinese first, with what to do; libpq's own words only after.
            const QString said = c.services.messages[0].text;
            QVERIFY2(
                said.startsWith(QStringLiteral("无法连接数据库服务器：服务器拒绝连接。请确认服务器已经启动")),
                qPrintable(said));
            // Greater than 0 means that the details are there and stand after the Chinese text,
            // not at the beginning.
            QVERIFY(said.indexOf(QStringLiteral("\n\n详细信息：")) > 0);
            QVERIFY(said.contains(QStringLiteral("Connection refused")));
            QVERIFY(Names(w).isEmpty());
            // A server out of reach must not make the program fall back to a new local collection.
            QVERIFY(!QFile::exists(c.Path(DatabaseFileName)));
        }
        const ServerAddress server = TestServer::NewCollection();
        Collection c;
        PointAt(c, server);
        MainWindow& w = c.Start();
        Type(w, QStringLiteral("之前"), QStringLiteral("https://before.cn/"), QStringLiteral("默认"));
        QTest::keyClick(w.网站名框, Qt::Key_Return);
        QVERIFY(c.services.messages.isEmpty());

        // Cuts the connections that exist while the server goes on running, so the next try can
        // succeed.
        TestServer::DropConnections(server);
        Type(w, QStringLiteral("断开时"), QStringLiteral("https://during.cn/"), QStringLiteral("默认"));
        QTest::keyClick(w.网站名框, Qt::Key_Return);
        QTRY_COMPARE(c.services.messages.size(), 1);
        QVERIFY(c.services.messages[0].text.startsWith(QStringLiteral("无法连接数据库服务器：")));
        QVERIFY(!Names(w).contains(QStringLiteral("断开时")));
        // What was typed is still there to try again; the next try, an act of its own after the
        // window took its events, reconnects.
        QCOMPARE(w.网站名框->text(), QStringLiteral("断开时"));
        QCoreApplication::processEvents();
        QTest::keyClick(w.网站名框, Qt::Key_Return);
        QVERIFY(Names(w).contains(QStringLiteral("断开时")));
        // Still the one message from the lost connection: the second try went through quietly.
        QCOMPARE(c.services.messages.size(), 1);
        const QStringList stored = ServerColumn(server, Tables::Bookmarks, Columns::Name);
        QVERIFY(stored.contains(QStringLiteral("之前")));
        QVERIFY(stored.contains(QStringLiteral("断开时")));
        QVERIFY(!QFile::exists(c.Path(DatabaseFileName)));
    }

    // A server that goes away while the window is idle is noticed then, with its reason; every
    // act while it stays away says so again; the first act after it is back reconnects.
    void serverAwayIsSaidAtEveryAct()
    {
        const ServerAddress server = TestServer::NewCollection();
        Collection c;
        PointAt(c, server);
        MainWindow& w = c.Start();
        RecordTable admin;
        // PostgreSQL does not rename the database a session is connected to, so the administrator
        // works from another one.
        QVERIFY(admin.OpenServer(TestServer::NewDatabase()));
        // The renaming also fails while other sessions use the database, so the window's
        // connection is dropped first.
        TestServer::DropConnections(server);
        QVERIFY(admin.RunSchemaStatement(
            QStringLiteral("alter database %1 rename to %1_away").arg(server.database)));
        // No act is made here: the loss has to be noticed and said while the window is idle.
        QTRY_COMPARE_WITH_TIMEOUT(c.services.messages.size(), 1, 3000);
        QVERIFY(c.services.messages[0].text.startsWith(QStringLiteral("无法连接数据库服务器：")));
        // One message is there from the loss, and each act adds one: 2 after the first, 3 after
        // the second.
        for (int act = 1; act <= 2; ++act) {
            // Lets the window take its events in between, so that each key press counts as an act
            // of its own.
            QCoreApplication::processEvents();
            Type(w, QStringLiteral("离线%1").arg(act), QStringLiteral("https://away%1.cn/").arg(act),
                 QStringLiteral("默认"));
            QTest::keyClick(w.网站名框, Qt::Key_Return);
            QCOMPARE(c.services.messages.size(), act + 1);
            QVERIFY(c.services.messages.last().text.startsWith(
                QStringLiteral("无法连接数据库服务器：服务器上没有这个数据库。")));
            // The quote directly after the name shows that the server names the database asked for
            // and not the renamed one, which would go on with _away.
            QVERIFY(c.services.messages.last().text.contains(server.database + QStringLiteral("\"")));
        }
        QVERIFY(admin.RunSchemaStatement(
            QStringLiteral("alter database %1_away rename to %1").arg(server.database)));
        QCoreApplication::processEvents();
        // Nothing is typed again: the fields still hold the refused second entry, so this stores
        // 离线2.
        QTest::keyClick(w.网站名框, Qt::Key_Return);
        QCOMPARE(c.services.messages.size(), 3);
        QVERIFY(Names(w).contains(QStringLiteral("离线2")));
    }

    void serverRefusals_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("said");
        QTest::newRow("refused by the server") << "raise exception '只读的收藏'"
                                               << "添加失败\n\n详细信息：ERROR:  只读的收藏";
        // The session that runs the insert ends itself, so the connection breaks while the rows
        // are on their way.
        QTest::newRow("connection cut during the import")
            << "perform pg_terminate_backend(pg_backend_pid())"
            << "与数据库服务器的连接中断，没有导入任何网址。请检查网络连接和服务器，然后再导入。\n\n详细信息"
               "：";
    }

    // What the server refuses is said with its reason; an import the lost server cut says that
    // nothing was imported.
    void serverRefusals()
    {
        QFETCH(QString, action);
        QFETCH(QString, said);
        const ServerAddress server = TestServer::NewCollection();
        RecordTable admin;
        QVERIFY(admin.OpenServer(server));
        // The row's action becomes the body of the trigger function, so the two cases differ in
        // that one statement.
        QVERIFY(admin.RunSchemaStatement(
            QStringLiteral("create function refuse() returns trigger language plpgsql as $$ begin %1; "
                           "return new; end $$")
                .arg(action)));
        // Fires for names beginning with 拒绝 alone. Of the two lines imported below the first
        // passes and the second fails, which leaves something that has to be undone.
        QVERIFY(admin.RunSchemaStatement(QStringLiteral(
            "create trigger refuse before insert on 网址 for each row when (new.名称 like '拒绝%') "
            "execute function refuse()")));
        Collection c;
        PointAt(c, server);
        MainWindow& w = c.Start();
        QFile lines(c.Path(QStringLiteral("in.txt")));
        QVERIFY(lines.open(QIODevice::WriteOnly));
        lines.write("甲|https://a.cn/|工作|\r\n拒绝|https://no.cn/|工作|\r\n");
        lines.close();
        c.services.fileAnswers.enqueue(lines.fileName());
        Choose(w, QStringLiteral("导入数据"));
        QVERIFY2(c.services.messages.value(0).text.startsWith(said),
                 qPrintable(c.services.messages.value(0).text));
        // Leaves time for a second message, such as one about the lost connection, which must not
        // follow.
        QTest::qWait(100);
        QCOMPARE(c.services.messages.size(), 1);
        // The import is all or nothing: 甲 was accepted before the failure and still must not be
        // stored.
        QVERIFY(!ServerColumn(server, Tables::Bookmarks, Columns::Name).contains(QStringLiteral("甲")));
    }

    // 确定 on a server that cannot be reached says why and opens the dialog again with what was
    // typed; mended there, it goes on.
    void unreachableServerKeepsTheDialog()
    {
        const ServerAddress server = TestServer::NewCollection();
        ServerAddress wrong = server;
        wrong.port = 1;
        Collection c;
        MainWindow& w = c.Start();
        // Stays false if the dialog is not opened again, so the check below also proves that the
        // inner handler ran.
        bool kept = false;
        WhenModal([&](QWidget* first) {
            auto* dialog = qobject_cast<DatabaseLocationDialog*>(first);
            QVERIFY(dialog);
            FillServerFields(*dialog, wrong);
            // Set up before the click on 确定, because it is that click which leads to the second
            // dialog.
            WhenModal([&](QWidget* again) {
                auto* reopened = qobject_cast<DatabaseLocationDialog*>(again);
                QVERIFY(reopened);
                // The host chosen, the database name and even the wrong port must be back; the
                // port alone is then put right.
                kept = reopened->服务器按钮->isChecked() && reopened->数据库框->text() == server.database &&
                       reopened->端口框->value() == 1;
                reopened->端口框->setValue(server.port);
                reopened->确定按钮->click();
            });
            dialog->确定按钮->click();
        });
        // Returns when the last dialog is closed, so the local variables that the handlers hold by
        // reference are alive throughout.
        Choose(w, BookmarkTexts::DatabaseLocationItem);
        QVERIFY(kept);
        QVERIFY(MessageTexts(c).value(0).startsWith(QStringLiteral("无法连接数据库服务器：")));
        QVERIFY(w.Globals().Database->IsServer());
    }

    // A server that takes the connection and never answers: 测试连接 and 确定 look at it beside the
    // window, which keeps turning, shows progress and takes 取消; the dialog keeps what was typed
    // and the collection stays where it was.
    void silentServerNeverHoldsTheWindow()
    {
        SilentServer silent;
        const ServerAddress server = silent.Address();
        Collection c;
        MainWindow& w = c.Start();
        w.SetProgressDelay(0);
        CancelProgressLater cancel;
        LoopTurns loop;
        bool kept = false;
        WhenModal([&](QWidget* first) {
            auto* dialog = qobject_cast<DatabaseLocationDialog*>(first);
            QVERIFY(dialog);
            FillServerFields(*dialog, server);
            // Returns once the look at the server is over, here through 取消, so the result can be
            // checked on the next line while the dialog is still open.
            dialog->测试连接按钮->click();
            QCOMPARE(cancel.shown, 1);
            QVERIFY(loop.turns >= 3);
            QVERIFY(c.services.messages.isEmpty());
            // After 确定 a progress dialog stands modal first. WhenLocationDialog passes over it,
            // where WhenModal would take it for the dialog.
            WhenLocationDialog([&](DatabaseLocationDialog* reopened) {
                kept = reopened->服务器按钮->isChecked() && reopened->端口框->value() == server.port;
                reopened->取消按钮->click();
            });
            dialog->确定按钮->click();
        });
        Choose(w, BookmarkTexts::DatabaseLocationItem);
        QVERIFY(kept);
        // One look for 测试连接 and one for 确定, each cancelled by the same canceller.
        QCOMPARE(cancel.shown, 2);
        QVERIFY(c.services.messages.isEmpty());
        QVERIFY(!w.Globals().Database->IsServer());
        QVERIFY(QFile::exists(c.Path(DatabaseFileName)));
        silent.Stop();
    }

    // A chosen server that takes the connection and never answers holds neither the start nor the
    // next act: each look shows progress and takes 取消; given up, nothing is said and nothing is
    // written anywhere else, and the act that asked is refused with the reason.
    void silentChosenServerIsLookedAtBesideTheWindow()
    {
        SilentServer silent;
        const ServerAddress server = silent.Address();
        Collection c;
        PointAt(c, server);
        // Made before the start, because here c.Start() itself has to wait for the server and
        // would not return without a cancel.
        CancelProgressLater cancel;
        LoopTurns loop;
        MainWindow& w = c.Start();
        QCOMPARE(cancel.shown, 1);
        QVERIFY(loop.turns >= 3);
        QVERIFY(c.services.messages.isEmpty());
        // The server is still the chosen place although there is no connection: giving up the wait
        // does not change the choice.
        QVERIFY(w.Globals().Database->IsServer());
        QVERIFY(!w.Globals().Database->IsOpen());
        QVERIFY(!QFile::exists(c.Path(DatabaseFileName)));

        Type(w, QStringLiteral("一"), QStringLiteral("https://1.cn/"), QStringLiteral("工作"));
        QTest::keyClick(w.网站名框, Qt::Key_Return);
        // The refused start is not final. Adding a bookmark looks at the server again, which shows
        // progress a second time.
        QCOMPARE(cancel.shown, 2);
        QCOMPARE(c.services.messages.size(), 1);
        QVERIFY(c.services.messages[0].text.startsWith(QStringLiteral("无法连接数据库服务器：")));
        QCOMPARE(w.网站名框->text(), QStringLiteral("一"));
        silent.Stop();
    }

    // A connection lost while the window is open, to a server that then takes connections and never
    // answers: the next act looks at it beside the window; given up, the act is refused with the
    // reason, what was typed stays and nothing is stored.
    void lostServerTurnedSilentNeverHoldsTheWindow()
    {
        const ServerAddress server = TestServer::NewCollection();
        // The window goes through the proxy, so that way can fall silent while ServerColumn still
        // reaches the real server directly.
        ServerProxy proxy(server);
        Collection c;
        PointAt(c, proxy.Address());
        MainWindow& w = c.Start();
        QVERIFY(w.Globals().Database->IsOpen());
        proxy.GoSilent();
        // Waits for the message about the loss, so that the act further down is the first one
        // after it.
        QTRY_COMPARE(c.services.messages.size(), 1);

        CancelProgressLater cancel;
        // The key that closes a message standing modal (as the loss's own) is not an act to connect for.
        QDialog message(&w);
        message.setModal(true);
        // Runs once exec() has started its loop, since exec() does not return before the dialog is
        // closed.
        QTimer::singleShot(0, &message, [&] { QTest::keyClick(&message, Qt::Key_Escape); });
        message.exec();
        // The Escape key went to the message, so no look at the server may have begun.
        QCOMPARE(cancel.shown, 0);

        LoopTurns loop;
        Type(w, QStringLiteral("二"), QStringLiteral("https://2.cn/"), QStringLiteral("工作"));
        QTest::keyClick(w.网站名框, Qt::Key_Return);
        QCOMPARE(cancel.shown, 1);
        QVERIFY(loop.turns >= 3);
        // One message for the loss and one for the refused act.
        QCOMPARE(c.services.messages.size(), 2);
        QVERIFY2(c.services.messages[1].text.contains(QStringLiteral("连接已取消")),
                 qPrintable(c.services.messages[1].text));
        QCOMPARE(w.网站名框->text(), QStringLiteral("二"));
        QVERIFY(!ServerColumn(server, Tables::Bookmarks, Columns::Name).contains(QStringLiteral("二")));
    }

    // A server that stops answering in the middle of a statement (its process stopped) holds the
    // window no longer than a moment: progress with 取消; given up, the act is refused and said, what
    // was typed stays, and once the server answers again the next act goes through.
    void statementAnsweredSlowlyKeepsTheWindowTurning()
    {
        const ServerAddress server = TestServer::NewCollection();
        Collection c;
        PointAt(c, server);
        MainWindow& w = c.Start();
        w.SetProgressDelay(0);
        // An ordinary bookmark first: it shows that the connection works before it is brought to a
        // halt.
        Type(w, QStringLiteral("之前"), QStringLiteral("https://before.cn/"), QStringLiteral("默认"));
        QTest::keyClick(w.网站名框, Qt::Key_Return);
        const pid_t backend = pid_t(TestServer::BackendOf(*w.Globals().Database));
        QVERIFY(backend > 0);
        // Stops the one process that serves this window. The connection stays open but no answer
        // comes. The signal reaches it only if the server runs on this machine and may be
        // signalled by this user.
        QVERIFY(kill(backend, SIGSTOP) == 0);
        CancelProgressLater cancel(300, BookmarkTexts::WaitingForServer);
        LoopTurns loop;
        Type(w, QStringLiteral("等待中"), QStringLiteral("https://waiting.cn/"), QStringLiteral("默认"));
        QTest::keyClick(w.网站名框, Qt::Key_Return);
        // Sent before any check, since a failed check leaves the test at once and would leave the
        // process stopped.
        kill(backend, SIGCONT);
        QCOMPARE(cancel.shown, 1);
        QVERIFY(loop.turns >= 3);
        QVERIFY(!c.services.messages.isEmpty());
        QVERIFY2(c.services.messages.last().text.contains(QStringLiteral("已停止等待服务器回应")),
                 qPrintable(c.services.messages.last().text));
        QVERIFY(!Names(w).contains(QStringLiteral("等待中")));
        QCOMPARE(w.网站名框->text(), QStringLiteral("等待中"));

        // Taken now, so that the later comparison shows the repeated act adding no message,
        // however many the wait produced.
        const qsizetype said = c.services.messages.size();
        QCoreApplication::processEvents();
        QTest::keyClick(w.网站名框, Qt::Key_Return);
        QTRY_VERIFY(Names(w).contains(QStringLiteral("等待中")));
        QCOMPARE(c.services.messages.size(), said);
    }

    // A row another machine holds is not waited for: the act is refused at once, saying why.
    void rowHeldElsewhereIsSaidAsSuch()
    {
        const ServerAddress server = TestServer::NewCollection();
        Collection c;
        PointAt(c, server);
        MainWindow& w = c.Start();
        Type(w, QStringLiteral("一"), QStringLiteral("https://1.cn/"), QStringLiteral("工作"));
        w.按钮1->click();
        RecordTable other;
        QVERIFY(other.OpenServer(server));
        QVERIFY(other.BeginTransaction());
        // An empty condition matches all rows, and the locks last until the transaction ends. So
        // whichever bookmark the window changes next is held.
        QVERIFY(other.Update(Tables::Bookmarks, QStringLiteral("备注=?"), {}, {QStringLiteral("held")}));
        SelectRows(w, {0});
        w.网站名框->setText(QStringLiteral("二"));
        w.按钮4->click();
        // Ends the transaction before the checks, which lets go of the rows and takes back the
        // remark "held".
        other.Rollback();
        QCOMPARE(c.services.messages.size(), 1);
        QVERIFY2(c.services.messages[0].text.startsWith(
                     QStringLiteral("修改失败：另一台电脑正在修改这些数据。没有保存。请稍后再试。")),
                 qPrintable(c.services.messages[0].text));
        const QStringList stored = ServerColumn(server, Tables::Bookmarks, Columns::Name);
        // Neither side's change is left: the refused name was not stored, and the earlier bookmark
        // is still there.
        QVERIFY(stored.contains(QStringLiteral("一")) && !stored.contains(QStringLiteral("二")));
    }

    void serverBackAfterStartIsUsedAtTheNextAct()
    {
        ServerAddress later = TestServer::NewDatabase();
        // No database of this name exists yet, so the server answers but has nothing to open.
        later.database += QStringLiteral("_later");
        Collection c;
        PointAt(c, later);
        MainWindow& w = c.Start();
        QCOMPARE(c.services.messages.size(), 1);
        Type(w, QStringLiteral("一"), QStringLiteral("https://1.cn/"), QStringLiteral("工作"));
        QTest::keyClick(w.网站名框, Qt::Key_Return);
        QCOMPARE(c.services.messages.size(), 2);
        QVERIFY(c.services.messages[1].text.startsWith(QStringLiteral("无法连接数据库服务器：")));
        QVERIFY(!QFile::exists(c.Path(DatabaseFileName)));

        // The database is there now; the next act (after the pause between tries) finds it.
        RecordTable admin;
        // A database is created from a session in another one, so the administrator connects to a
        // fresh database first.
        QVERIFY(admin.OpenServer(TestServer::NewDatabase()));
        QVERIFY(admin.RunSchemaStatement(QStringLiteral("create database ") + later.database));
        // Has to outlast the pause between tries, so that the next act really looks at the server
        // again.
        QTest::qWait(3100);
        // The fields still hold what was typed before the refusal, so the key alone repeats the
        // act.
        QTest::keyClick(w.网站名框, Qt::Key_Return);
        QCOMPARE(c.services.messages.size(), 2);
        QVERIFY(Names(w).contains(QStringLiteral("一")));
        QVERIFY(ServerColumn(later, Tables::Bookmarks, Columns::Name).contains(QStringLiteral("一")));
    }

    void loginsOnTheServerNeedThePrimaryPassword()
    {
        const ServerAddress server = TestServer::NewCollection();
        Collection c;
        PointAt(c, server);
        MainWindow& w = c.Start();
        c.Globals().Vault->SetPrimaryPasswordCost(Cheap);
        BookmarkRecord bookmark;
        bookmark.name = QStringLiteral("邮箱");
        bookmark.address = QStringLiteral("https://mail.cn/");
        bookmark.category = QStringLiteral("默认");
        bookmark.account = QStringLiteral("zhang");
        bookmark.password = QStringLiteral("secret");
        bookmark.otpSecret = QStringLiteral("JBFHX9CSUMMI2IFV");
        // No primary password is set yet, so a bookmark with a login is refused as a whole: not
        // even its name and address are stored without it.
        QVERIFY(!w.AddBookmark(bookmark));
        QCOMPARE(c.services.messages.size(), 1);
        QVERIFY(c.services.messages[0].text.contains(QStringLiteral("主密码")));
        QVERIFY(!ServerColumn(server, Tables::Bookmarks, Columns::Name).contains(QStringLiteral("邮箱")));
        // Neither plain nor one machine's keyring will do on a server.
        QCOMPARE(c.Globals().Vault->SwitchTo(PasswordProtection::Keyring),
                 VaultError::ServerNeedsPrimaryPassword);

        QCOMPARE(c.Globals().Vault->SwitchTo(PasswordProtection::PrimaryPassword, QStringLiteral("主")),
                 VaultError::None);
        QVERIFY(w.AddBookmark(bookmark));
        const QStringList passwords = ServerColumn(server, Tables::Bookmarks, Columns::Password);
        // qvx2: is how a sealed value begins. The rows come by ID, so last() is the bookmark just
        // added.
        QVERIFY(passwords.last().startsWith(QStringLiteral("qvx2:")));
        const QStringList secrets = ServerColumn(server, Tables::Bookmarks, Columns::OtpSecret);
        QVERIFY(secrets.last().startsWith(QStringLiteral("qvx2:")));
        const QStringList ids = ServerColumn(server, Tables::Bookmarks, Columns::Id);
        // The place is put together by hand from column, row ID and address, the same three parts
        // the value was sealed for.
        QCOMPARE(c.Globals().Vault->Open(secrets.last(),
                                         {Columns::OtpSecret, ids.last().toLongLong(), bookmark.address}),
                 QStringLiteral("JBFHX9CSUMMI2IFV"));
        // Once logins are stored there, the protection cannot be taken off again either.
        QCOMPARE(c.Globals().Vault->SwitchTo(PasswordProtection::None),
                 VaultError::ServerNeedsPrimaryPassword);
        PasswordProtectionDialog dialog(*c.Globals().Vault, *c.Globals().Database, c.services, &w);
        // The dialog offers what SwitchTo would accept: the two choices refused above are
        // disabled, the primary password is chosen.
        QVERIFY(!dialog.不保护按钮->isEnabled());
        QVERIFY(!dialog.密钥环按钮->isEnabled());
        QVERIFY(dialog.主密码按钮->isChecked());
    }

    // A collection an older qavex made on the server gains the authenticator column when opened.
    void olderServerCollectionGainsTheSecretColumn()
    {
        const ServerAddress server = TestServer::NewCollection();
        {
            // Dropping the column turns a new collection into one as older programs left it. The
            // check after it makes sure that the column is really gone, and the block closes this
            // connection before the window starts.
            RecordTable records;
            QVERIFY(records.OpenServer(server));
            QVERIFY(
                records.RunSchemaStatement(QStringLiteral("alter table 网址 drop column 动态验证码密钥")));
            QVERIFY(!records.HasColumns(Tables::Bookmarks, {Columns::OtpSecret}));
        }
        Collection c;
        PointAt(c, server);
        c.Start();
        QVERIFY(c.Globals().Database->IsServer());
        QVERIFY(c.Globals().Database->HasColumns(Tables::Bookmarks, {Columns::OtpSecret}));
    }

    void clearingTheServerKeepsALocalCopy()
    {
        const ServerAddress server = TestServer::NewCollection();
        Collection c;
        PointAt(c, server);
        MainWindow& w = c.Start();
        Type(w, QStringLiteral("一"), QStringLiteral("https://1.cn/"), QStringLiteral("工作"));
        QTest::keyClick(w.网站名框, Qt::Key_Return);
        // Clearing asks first; this is the answer.
        c.services.messageAnswers.enqueue(MessageAnswer::Yes);
        Choose(w, BookmarkTexts::ClearData);
        QVERIFY(Names(w).isEmpty());
        QVERIFY(ServerColumn(server, Tables::Bookmarks, Columns::Name).isEmpty());
        RecordTable copy;
        // The backup of a server collection is a local file with a name of its own, opened here as
        // a file and not through the server.
        QVERIFY(copy.Open(c.Path(QStringLiteral("qavex-server.mdb.bak"))));
        QStringList kept;
        copy.ReadColumn(kept, Tables::Bookmarks, Columns::Name);
        QVERIFY(kept.contains(QStringLiteral("一")));
        // Keeping the copy must not create a local collection beside it.
        QVERIFY(!QFile::exists(c.Path(DatabaseFileName)));
    }

    void commandLineUsesTheChosenServer()
    {
        const ServerAddress server = TestServer::NewCollection();
        Collection c;
        PointAt(c, server);
        QFile input(c.Path(QStringLiteral("in.txt")));
        QVERIFY(input.open(QIODevice::WriteOnly));
        input.write("甲|https://jia.cn/|工作|\n乙|https://yi.cn/|工作|\n");
        input.close();
        // c.Path({}) is the collection's folder, where the command finds the settings that name
        // the server.
        QCOMPARE(CommandLine::Run({QStringLiteral("--import"), input.fileName()}, c.Path({})), 0);
        // Just the two imported rows: on an empty server the command line adds no default
        // bookmark.
        QCOMPARE(ServerColumn(server, Tables::Bookmarks, Columns::Name), (QStringList{"甲", "乙"}));
        // Rows go in batches: what the batch format escapes arrives as it was, a repeat of a stored
        // address or of an earlier line is left out, and the IDs follow the file.
        QVERIFY(input.open(QIODevice::WriteOnly));
        // Four lines, two new rows. The first has a tab in its name and backslashes in its remark,
        // the second repeats an address stored before, the third repeats that of the first, and
        // the fourth is new.
        input.write("丙\t名|https://bing.cn/|工作|C:\\目录\\n\n甲又|https://jia.cn/|工作|\n"
                    "丙又|https://bing.cn/|工作|\n丁|https://ding.cn/|工作|\n");
        input.close();
        QCOMPARE(CommandLine::Run({QStringLiteral("--import"), input.fileName()}, c.Path({})), 0);
        QCOMPARE(ServerColumn(server, Tables::Bookmarks, Columns::Name),
                 (QStringList{"甲", "乙", "丙\t名", "丁"}));
        // Third by ID is the bookmark with the tab. Its remark still has the backslash and the
        // letter n as two characters, not as a line break.
        QCOMPARE(ServerColumn(server, Tables::Bookmarks, Columns::Remark).value(2),
                 QStringLiteral("C:\\目录\\n"));
        RecordTable after;
        QVERIFY(after.OpenServer(server));
        // Only the address is given, so name and category are NULL in this row.
        QVERIFY(after.Insert(Tables::Bookmarks, Columns::Address, {QStringLiteral("https://wu.cn/")}));
        QCOMPARE(
            CommandLine::Run({QStringLiteral("--export"), c.Path(QStringLiteral("out.txt"))}, c.Path({})), 0);
        QFile output(c.Path(QStringLiteral("out.txt")));
        QVERIFY(output.open(QIODevice::ReadOnly));
        QVERIFY(output.readAll().contains("https://yi.cn/"));
        // Bookmark HTML is sorted into its folders by the server: a row with no category at all
        // (the server orders those last, the file first) is written like one of category "".
        QVERIFY(after.Insert(Tables::Bookmarks, Columns::Address + u',' + Columns::Category,
                             {QStringLiteral("https://liu.cn/"), QStringLiteral("后来")}));
        QCOMPARE(
            CommandLine::Run({QStringLiteral("--export"), c.Path(QStringLiteral("out.html"))}, c.Path({})),
            0);
        QFile html(c.Path(QStringLiteral("out.html")));
        QVERIFY(html.open(QIODevice::ReadOnly));
        // Compared byte by byte with the same formatter fed in the expected order: the rows of 工作,
        // then the one without a category, then 后来.
        QCOMPARE(html.readAll(),
                 BookmarkTransfer::Format(c.Path(QStringLiteral("out.html")),
                                          {{"甲", "https://jia.cn/", "工作", {}},
                                           {"乙", "https://yi.cn/", "工作", {}},
                                           {"丙\t名", "https://bing.cn/", "工作", "C:\\目录\\n"},
                                           {"丁", "https://ding.cn/", "工作", {}},
                                           {{}, "https://wu.cn/", {}, {}},
                                           {{}, "https://liu.cn/", "后来", {}}}));
        QVERIFY(!QFile::exists(c.Path(DatabaseFileName)));

        ServerAddress nowhere = server;
        nowhere.port = 1;
        // The same collection now points at a port that refuses, so the export has to end with
        // status 1.
        PointAt(c, nowhere);
        QCOMPARE(
            CommandLine::Run({QStringLiteral("--export"), c.Path(QStringLiteral("out2.txt"))}, c.Path({})),
            1);
        // A failed export leaves no file that could be taken for an empty collection.
        QVERIFY(!QFile::exists(c.Path(QStringLiteral("out2.txt"))));
    }

    // A server gone in the middle of --import: said as such, with nothing imported.
    void serverGoneDuringACommandLineImportIsSaid()
    {
        const ServerAddress server = TestServer::NewCollection();
        ServerProxy proxy(server);
        Collection c;
        PointAt(c, proxy.Address());
        QFile input(c.Path(QStringLiteral("many.txt")));
        QVERIFY(input.open(QIODevice::WriteOnly));
        // Large enough for the import to be still under way when the other thread cuts it off.
        for (int i = 0; i < 300000; ++i)
            input.write(QStringLiteral("站%1|https://a%1.cn/|工作|\n").arg(i).toUtf8());
        input.close();
        // Silent once the rows are on their way.
        std::thread silence([&] {
            // Asks the server directly, not through the proxy, up to 200 times with pauses of 50
            // ms, which makes about 10 seconds of waiting. The proxy falls silent after that in
            // any case, so the thread comes to an end.
            for (int i = 0; i < 200 && !RowsArriving(server); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            proxy.GoSilent();
        });
        QTemporaryFile said;
        QVERIFY(said.open());
        // Sends out what is already buffered, so that it goes to the real error output and not
        // into the file.
        std::fflush(stderr);
        // Keeps a second descriptor for the real error output, since dup2 is about to put the file
        // in its place.
        const int ownError = ::dup(STDERR_FILENO);
        ::dup2(said.handle(), STDERR_FILENO);
        const int status = CommandLine::Run({QStringLiteral("--import"), input.fileName()}, c.Path({}));
        // Flushed while the file is still in place; text left in the buffer would otherwise go to
        // the restored output and be missed.
        std::fflush(stderr);
        ::dup2(ownError, STDERR_FILENO);
        ::close(ownError);
        // Joined before the checks below, because a failed one returns and destroying a thread not
        // yet joined ends the program.
        silence.join();
        QCOMPARE(status, 1);
        // The duplicated descriptor shares its position with the file, which therefore stands at
        // the end of what was written.
        said.seek(0);
        const QString text = QString::fromUtf8(said.readAll());
        QVERIFY2(text.contains(QStringLiteral("与数据库服务器的连接中断，没有导入任何网址")),
                 qPrintable(text));
        QCOMPARE(ServerColumn(server, Tables::Bookmarks, Columns::Name), QStringList{});
    }

    void localCollectionIsCopiedUp()
    {
        Collection c;
        // 10000 bookmarks with different addresses; the one added below repeats the address of
        // number 5. So 10001 rows are offered, 10000 copied and 1 reported as repeated.
        QList<Collection::Bookmark> bookmarks = ManyBookmarks(10000);
        // The Windows program allowed an address twice; the server keeps the first.
        bookmarks.append(
            {QStringLiteral("重复"), QStringLiteral("https://site5.cn/"), QStringLiteral("分类0"), {}, {}});
        const QStringList categories = SevenCategories();
        c.Seed(categories, bookmarks);
        // Read before the window starts, so the comparison at the end covers the whole run.
        const QByteArray localBefore = FileBytes(c.Path(DatabaseFileName));
        MainWindow& w = c.Start();
        w.SetProgressDelay(0);
        const ServerAddress server = TestServer::NewDatabase();
        c.services.messageAnswers.enqueue(MessageAnswer::Yes); // copy the collection up
        ChooseServerInDialog(server);
        Choose(w, BookmarkTexts::DatabaseLocationItem);

        QVERIFY2(MessageTexts(c).size() == 3, qPrintable(MessageTexts(c).join(u'|')));
        QCOMPARE(MessageTexts(c)[0], BookmarkTexts::OfferCopyUp.arg(10001));
        QCOMPARE(MessageTexts(c)[1],
                 BookmarkTexts::CopiedUp.arg(10000).arg(7).arg(0) + BookmarkTexts::CopiedUpRepeated.arg(1));
        QVERIFY(MessageTexts(c)[2].startsWith(QStringLiteral("收藏现在保存在")));
        QCOMPARE(ServerColumn(server, Tables::Bookmarks, Columns::Name).size(), 10000);
        QCOMPARE(ServerColumn(server, Tables::Categories, Columns::CategoryName), categories);
        // The choice has been written to the settings, so the next start goes to the server.
        QCOMPARE(IniFile(c.Path(SettingsFileName)).Read(Settings::DatabaseLocation),
                 Settings::ServerLocation);
        QVERIFY(!IniFile(c.Path(SettingsFileName)).Read(Settings::ServerHost).isEmpty());
        QVERIFY(w.Globals().Database->IsServer());
        // The seven categories and the entry 显示全部.
        QCOMPARE(CategoryEntries(w).size(), 8);
        // The local file is as it was.
        QVERIFY(FileBytes(c.Path(DatabaseFileName)) == localBefore);

        // A second machine starting on the server sees the same collection.
        Collection other;
        PointAt(other, server);
        MainWindow& second = other.Start();
        QCOMPARE(CategoryEntries(second), CategoryEntries(w));
    }

    // 取消 during the copy keeps nothing of it: the server has no collection, qavex.ini still
    // chooses the local file, which is as it was, and the window shows it.
    void copyUpCancelledKeepsBothAsTheyWere()
    {
        Collection c;
        c.Seed(SevenCategories(), ManyBookmarks(10000));
        const QByteArray localBefore = FileBytes(c.Path(DatabaseFileName));
        // Also kept from before the start, because a cancelled copy must not touch the choice of
        // collection.
        const QByteArray settingsBefore = FileBytes(c.Path(SettingsFileName));
        MainWindow& w = c.Start();
        w.SetProgressDelay(0);
        const ServerAddress server = TestServer::NewDatabase();
        c.services.messageAnswers.enqueue(MessageAnswer::Yes);
        CancelProgressLater cancel(0, BookmarkTexts::CopyingUp);
        LoopTurns loop;
        ChooseServerInDialog(server);
        Choose(w, BookmarkTexts::DatabaseLocationItem);
        QCOMPARE(cancel.shown, 1);
        // One turn is enough to ask for here, since the copy is cancelled as soon as its progress
        // shows.
        QVERIFY(loop.turns >= 1);
        // The offer is the only message: a copy the user stopped is not reported as a failure.
        QCOMPARE(MessageTexts(c), QStringList{BookmarkTexts::OfferCopyUp.arg(10000)});
        QCOMPARE(ServerColumn(server, Tables::Bookmarks, Columns::Name), QStringList());
        QVERIFY(FileBytes(c.Path(SettingsFileName)) == settingsBefore);
        QVERIFY(!w.Globals().Database->IsServer());
        QCOMPARE(Names(w).size(), 10000);
        // Closes the database before its bytes are compared, so that SQLite is done with the file.
        w.Globals().Database->Close();
        QVERIFY(FileBytes(c.Path(DatabaseFileName)) == localBefore);
    }

    void plainPasswordsAreNotCopiedUp_data()
    {
        QTest::addColumn<QString>("column");
        // Each row puts plain text into one of the two secret columns, so that either of them
        // alone is enough to stop the copy.
        QTest::newRow("a password") << QStringLiteral("密码");
        QTest::newRow("an authenticator secret") << QStringLiteral("动态验证码密钥");
    }

    void plainPasswordsAreNotCopiedUp()
    {
        QFETCH(QString, column);
        Collection c;
        c.Seed({QStringLiteral("默认")}, {{QStringLiteral("邮箱"),
                                           QStringLiteral("https://mail.cn/"),
                                           QStringLiteral("默认"),
                                           {},
                                           QStringLiteral("zhang")}});
        // Written by SQL past the vault, with no protection set, so the value is stored in plain
        // text.
        c.Execute(QStringLiteral("update 网址 set %1='plain'").arg(column));
        MainWindow& w = c.Start();
        const ServerAddress server = TestServer::NewDatabase();
        c.services.messageAnswers.enqueue(MessageAnswer::Yes);
        ChooseServerInDialog(server);
        Choose(w, BookmarkTexts::DatabaseLocationItem);
        // The offer comes first and is accepted; the refusal follows as the second message.
        QCOMPARE(MessageTexts(c),
                 (QStringList{BookmarkTexts::OfferCopyUp.arg(1), BookmarkTexts::CopyUpNeedsPrimaryPassword}));
        RecordTable records;
        QVERIFY(records.OpenServer(server));
        // Not even empty tables may be left on the server by the refused copy.
        QVERIFY(ServerSchema::IsEmpty(records));
        QVERIFY(!w.Globals().Database->IsServer());
        QCOMPARE(IniFile(c.Path(SettingsFileName)).Read(Settings::DatabaseLocation), Settings::LocalLocation);
    }
};

// Creates a QApplication for the windows and runs the slots above; the .moc below belongs to the
// class defined in this .cpp.
QTEST_MAIN(ServerCollectionTest)
#include "ServerCollectionTest.moc"
