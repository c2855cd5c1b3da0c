/*
 * Runs the main window as a user would, by entry fields, menus, keys and mouse, on a collection
 * made for each test. Seeding, settings and any triggers come before Start, because the window
 * reads its list and settings when it opens. Answers to prompts are queued before the command that
 * asks for them. Most checks then compare what the window shows with what SQL finds in the
 * database, since a refused or partial change must look the same in both.
 */
#include "BookmarkListModel.h"
#include "BookmarkListView.h"
#include "BookmarkTexts.h"
#include "BuiltInTexts.h"
#include "Collection.h"
#include "IniFile.h"
#include "WindowProbes.h"

#include "BookmarkListView.h"
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Message = ScriptedRuntimeServices::Message;

// Taken from the program and not written out, so that the seeded bookmark and the import line in
// otherRefusedWritesAreReported carry exactly the same address and the line counts as already
// stored.
const QString DefaultAddress = BuiltInTexts::DefaultBookmarkAddress();

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private:
    // Two categories; 工作 holds two bookmarks, 软件下载 the default one.
    static void SeedTwoCategories(Collection& c)
    {
        // The rows are stored in the order 默认, 邮箱, 日报, which is the order 显示全部 lists them in. The
        // last two fields are remark and account: only 邮箱 has an account, which earns it the login
        // mark in switchingCategories and has to survive the change in modify.
        c.Seed({QStringLiteral("软件下载"), QStringLiteral("工作")},
               {{QStringLiteral("默认"), DefaultAddress, QStringLiteral("软件下载"), {}, {}},
                {QStringLiteral("邮箱"), QStringLiteral("https://mail.example.cn/"), QStringLiteral("工作"),
                 QStringLiteral("公司"), QStringLiteral("zhang")},
                {QStringLiteral("日报"),
                 QStringLiteral("https://daily.example.cn/"),
                 QStringLiteral("工作"),
                 {},
                 {}}});
    }

private slots:
    void firstStartShowsTheDefaultBookmark()
    {
        Collection c;
        MainWindow& w = c.Start();
        QCOMPARE(w.size(), QSize(520, 574));
        QCOMPARE(w.windowTitle(), BuiltInTexts::Caption());
        QCOMPARE(CategoryEntries(w), (QStringList{"软件下载", "显示全部"}));
        // Row 1 is 显示全部, the last entry, so a start without a remembered category shows every
        // bookmark.
        QCOMPARE(w.SelectedCategoryRow(), 1);
        // The type field offers the same names without 显示全部, because a new bookmark can be filed
        // only under a real category.
        QCOMPARE(TypeEntries(w), QStringList{"软件下载"});
        QCOMPARE(Names(w), QStringList{BuiltInTexts::DefaultBookmarkName()});
        QCOMPARE(w.Bookmarks().Cell(0, BookmarkListModel::RemarkColumn), QStringLiteral("精品软件下载站"));
        QCOMPARE(w.网址框->palette().color(QPalette::Text), QColor(0, 0, 128));
        QCOMPARE(w.网址框->palette().color(QPalette::Base), QColor(255, 255, 255));
        QCOMPARE(w.列表框_分类->palette().color(QPalette::Text), QColor(0, 0, 255));
        QCOMPARE(w.列表框_分类->palette().color(QPalette::Base), QColor(236, 236, 236));
        QVERIFY(c.services.messages.isEmpty());
        // No login data: the short insert leaves the login columns out.
        QCOMPARE(c.Select(QStringLiteral(
                     "select count(*) from 网址 where 账号 is not null or 控件类型 is not null")),
                 QStringList{"0"});
    }

    // Every command is in a right-click menu: while the rows leave room, the list says so; an
    // empty list says how to add the first bookmark.
    void listTellsANewcomerHowToBegin()
    {
        Collection c;
        MainWindow& w = c.Start();
        // The hint depends on the room the rows leave, and the list has its final size only once
        // the window is on screen.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* list = static_cast<BookmarkListView*>(w.网址框);
        QCOMPARE(Names(w).size(), 1);
        QCOMPARE(list->Hint(), BookmarkTexts::ListHint);
        QVERIFY(list->Hint().contains(QStringLiteral("右键单击")));

        SelectRows(w, {0});
        c.services.messageAnswers.enqueue(MessageAnswer::Yes);
        QTest::keyClick(w.网址框, Qt::Key_Delete);
        QVERIFY(Names(w).isEmpty());
        QCOMPARE(list->Hint(), BookmarkTexts::EmptyListHint);

        // Rows that fill the list leave no room: no hint over them.
        Collection full;
        full.Seed({QStringLiteral("多")}, {});
        // One statement makes forty rows. The recursion starts at 1 and adds i + 1 while i is
        // below 40, so the last row is 站40 and every address is different.
        full.Execute(QStringLiteral(
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < 40) "
            "insert into 网址(名称, 地址, 分类) select '站' || i, 'https://s' || i || '.cn/', '多' from n"));
        MainWindow& f = full.Start();
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QCOMPARE(Names(f).size(), 40);
        // The hint is empty here although the list is not, so there are three states: a hint for a
        // few rows, another for no rows, and none when the rows fill the list.
        QCOMPARE(static_cast<BookmarkListView*>(f.网址框)->Hint(), QString());
    }

    void controlsCarryTheirNames()
    {
        Collection c;
        MainWindow& w = c.Start();
        // These are object names, by which findChild looks the widgets up. Renaming a control in
        // the window without its object name, or the other way round, breaks whatever finds it
        // like this.
        const QStringList names = {"网址框",   "标签1",  "列表框_分类", "外形框1", "标签2",
                                   "网站名框", "标签3",  "地址框",      "标签5",   "备注框",
                                   "标签4",    "类型框", "按钮1",       "按钮4",   "按钮2"};
        for (const QString& name : names)
            QVERIFY2(w.findChild<QWidget*>(name), qPrintable(name));
        QCOMPARE(w.按钮1->text(), QStringLiteral("添加"));
        QCOMPARE(w.按钮4->text(), QStringLiteral("修改"));
        QCOMPARE(w.按钮2->text(), QStringLiteral("高级"));
        QStringList items;
        // A separator has no text of its own, so a dash stands for it and one comparison covers
        // the texts, their order and the grouping.
        for (QAction* action : w.操作菜单->actions())
            items.append(action->isSeparator() ? QStringLiteral("—") : action->text());
        QCOMPARE(items, (QStringList{"打开网页", "自带浏览器打开", "导出数据", "导入数据", "从浏览器导入...",
                                     "—", "修改分类", "删除网址", "清空数据", "—", "在名称中查找...",
                                     "在地址中查找...", "—", "设置外观...", "密码保护...", "数据库位置...",
                                     "浏览器扩展...", "使用自带浏览器"}));
        items.clear();
        for (QAction* action : w.分类菜单->actions())
            items.append(action->text());
        QCOMPARE(items, (QStringList{"重命名", "删除"}));
        for (int column = 0; column < 4; ++column)
            QCOMPARE(w.Bookmarks().headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(),
                     (QStringList{"网站名称", "地址", "分类", "备注"})[column]);
    }

    void defaultBookmarkIsStoredOnce()
    {
        Collection c;
        // The remembered category 空 has no bookmark, so its list is empty on every start although
        // the collection is not. An empty list on show is no reason to store the default bookmark.
        c.Seed({QStringLiteral("软件下载"), QStringLiteral("空")},
               {{QStringLiteral("默认"), DefaultAddress, QStringLiteral("软件下载"), {}, {}}});
        c.WriteSettings("[记录]\n当前分类=1\n");
        // Every pass opens the window anew on the same database. If each start stored the default
        // bookmark again, the count after the loop would be 4 and not 1.
        for (int start = 0; start < 3; ++start) {
            MainWindow& w = c.Start();
            QCOMPARE(w.SelectedCategoryRow(), 1);
            QCOMPARE(w.Bookmarks().rowCount(), 0);
        }
        QCOMPARE(c.Select(QStringLiteral("select count(*) from 网址")), QStringList{"1"});
    }

    void rememberedCategoryIsSelected_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QStringList>("names");
        // The entries are 软件下载, 工作 and 显示全部, counted from zero, so 2 is 显示全部. A missing setting
        // leads to the same place as a stored 2.
        QTest::newRow("absent: show all") << QByteArray() << 2 << QStringList{"默认", "邮箱", "日报"};
        QTest::newRow("1: second entry")
            << QByteArray("[记录]\n当前分类=1\n") << 1 << QStringList{"邮箱", "日报"};
        QTest::newRow("2: third entry")
            << QByteArray("[记录]\n当前分类=2\n") << 2 << QStringList{"默认", "邮箱", "日报"};
        // An index past the end is not turned into 显示全部: no entry is selected and no bookmark is
        // listed until the user picks a category.
        QTest::newRow("5 of 3 entries: none") << QByteArray("[记录]\n当前分类=5\n") << -1 << QStringList{};
    }

    void rememberedCategoryIsSelected()
    {
        QFETCH(QByteArray, settings);
        QFETCH(int, selected);
        QFETCH(QStringList, names);
        Collection c;
        SeedTwoCategories(c);
        c.WriteSettings(settings);
        MainWindow& w = c.Start();
        QCOMPARE(w.SelectedCategoryRow(), selected);
        QCOMPARE(Names(w), names);
    }

    // A collection whose pages are damaged midway: the list that cannot be read is said, not
    // shown empty as if every bookmark were gone.
    void unreadableListIsSaid()
    {
        Collection c;
        SeedTwoCategories(c);
        // The 3000 rows make the file large enough to span many pages. Each address carries 60
        // random bytes written as 120 hex digits, so no two rows are alike.
        c.Execute(
            QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 3000) "
                           "insert into 网址(名称, 地址, 分类) select 'n' || i, "
                           "'https://x' || i || '.cn/' || hex(randomblob(60)), '工作' from n"));
        QFile file(c.Path(QStringLiteral("qavex.mdb")));
        QVERIFY(file.open(QIODevice::ReadWrite));
        const qint64 size = file.size();
        // The middle half is overwritten: in a file of 400000 bytes, bytes 100000 to 299999. The
        // beginning, where SQLite keeps its header, stays whole, so the file still opens and the
        // damage shows only when rows are read.
        file.seek(size / 4);
        file.write(QByteArray(int(size / 2), '\xff'));
        file.close();
        MainWindow& w = c.Start();
        w.列表框_分类->setCurrentRow(w.列表框_分类->count() - 1);
        QVERIFY(!c.services.messages.isEmpty());
        // Only the beginning is compared, because the details that follow the heading come from
        // the database and may be worded differently.
        QVERIFY2(c.services.messages.last().text.startsWith(QStringLiteral("无法读取网址列表\n\n详细信息：")),
                 qPrintable(c.services.messages.last().text));
    }

    void desktopKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("onList");
        QTest::addColumn<QString>("asked");
        // Each row names the text that its key must bring up, either a question or a refusal. That
        // text is the proof that the key reached the right command.
        QTest::newRow("Delete on the list") << int(Qt::Key_Delete) << 0 << true << "确定删除选定网址吗？";
        QTest::newRow("F2 renames the category") << int(Qt::Key_F2) << 0 << false << "输入新分类名称：";
        QTest::newRow("Ctrl+F finds in names") << int(Qt::Key_F) << int(Qt::ControlModifier) << false
                                               << "输入要查找的网页名称。可为名称部分内容。";
        QTest::newRow("Ctrl+N adds what is typed")
            << int(Qt::Key_N) << int(Qt::ControlModifier) << false << "请输入网站名称、地址和分类！";
    }

    // The keys desktop users expect reach the commands of the menus; Delete in a text field stays
    // the field's.
    void desktopKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, onList);
        QFETCH(QString, asked);
        Collection c;
        SeedTwoCategories(c);
        c.WriteSettings("[记录]\n当前分类=1\n");
        MainWindow& w = c.Start();
        w.show();
        w.activateWindow();
        // Keyboard focus takes effect only in an active window, so the test waits for it before it
        // gives the focus to the list or the field.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        SelectRows(w, {0});
        // With the name empty, Ctrl+N cannot store anything and answers with the message about
        // missing fields, which is the text its row expects.
        w.网站名框->clear();
        QWidget* target = onList ? static_cast<QWidget*>(w.网址框) : w.网站名框;
        target->setFocus();
        // The question is answered with 否 and the input prompt is cancelled by an answer without a
        // value, so no key changes the collection. Both are queued because each key uses at most
        // one of them.
        c.services.messageAnswers.enqueue(MessageAnswer::No);
        c.services.inputAnswers.enqueue(std::nullopt);
        QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // Some commands ask for input and others show a message, so both records are put into one
        // list and the expected text may be in either.
        QStringList said = c.services.inputPrompts;
        for (const auto& message : c.services.messages)
            said.append(message.text);
        QVERIFY2(said.contains(asked), qPrintable(said.join(u'|')));
    }

    void closingStoresTheSelectedCategory()
    {
        Collection c;
        SeedTwoCategories(c);
        c.Start().列表框_分类->setCurrentRow(1);
        c.Stop();
        // The settings file is read after Stop has closed the window, and the next Start then
        // shows that the stored index is also taken up again.
        QCOMPARE(IniFile(c.Path(QStringLiteral("qavex.ini"))).Read(Settings::CurrentCategory),
                 QStringLiteral("1"));
        QCOMPARE(c.Start().SelectedCategoryRow(), 1);
    }

    void savedAppearance_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QColor>("textColor");
        QTest::addColumn<QColor>("categoryBase");
        // A colour is stored as a decimal number with red in the lowest byte and green in the
        // next. So 255 is pure red, and 65280, which is 255 times 256, is pure green.
        QTest::newRow("applied") << QByteArray(
                                        "[外观]\n文本颜色=255\n宽度=600\n高框=450\n分类背景颜色=65280\n")
                                 << QSize(600, 450) << QColor(255, 0, 0) << QColor(0, 255, 0);
        // This differs from having no settings at all. On a first start the list text is navy, 0,
        // 0, 128; with an empty text colour the saved size and category colour are ignored as
        // well, and the colours are those of the application's palette at the designed size.
        QTest::newRow("empty text colour turns it all off")
            << QByteArray("[外观]\n文本颜色=\n宽度=600\n高框=450\n分类背景颜色=65280\n") << QSize(520, 574)
            << QApplication::palette().color(QPalette::Text) << QApplication::palette().color(QPalette::Base);
    }

    void savedAppearance()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QSize, size);
        QFETCH(QColor, textColor);
        QFETCH(QColor, categoryBase);
        Collection c;
        c.WriteSettings(settings);
        MainWindow& w = c.Start();
        QCOMPARE(w.size(), size);
        QCOMPARE(w.网址框->palette().color(QPalette::Text), textColor);
        QCOMPARE(w.列表框_分类->palette().color(QPalette::Base), categoryBase);
    }

    void layoutFollowsTheClientArea()
    {
        Collection c;
        MainWindow& w = c.Start();
        w.show();
        w.resize(520, 300);
        // The widths add up to the window's 520: the bookmark list takes 407, one pixel is left
        // between the lists, and the category list takes 112 from x 408. Both lists end at y 212,
        // as 21 + 191 shows, and the frame below starts at 217.
        QCOMPARE(w.网址框->geometry(), QRect(0, 0, 407, 212));
        QCOMPARE(w.列表框_分类->geometry(), QRect(408, 21, 112, 191));
        QCOMPARE(w.标签1->x(), 410);
        QCOMPARE(w.外形框1->geometry(), QRect(5, 217, 501, 80));
    }

    // The edge between the lists is dragged to widen the category list (never past leaving the
    // bookmark list 200 pixels, never below its designed width); the window's resizing keeps it.
    void categoryListIsWidenedByDraggingItsEdge()
    {
        Collection c;
        MainWindow& w = c.Start();
        w.show();
        w.resize(520, 300);
        auto* divider = w.findChild<QWidget*>(QStringLiteral("分隔条"));
        QVERIFY(divider && divider->isVisible());
        // The pixel just left of the category list, x 407 at the designed width, must belong to
        // the divider, or there would be nothing to take hold of between the lists.
        QVERIFY(divider->geometry().contains(QPoint(w.列表框_分类->x() - 1, 100)));
        const auto drag = [&](int dx) {
            const QPoint from(divider->width() / 2, 100);
            QTest::mousePress(divider, Qt::LeftButton, {}, from);
            QTest::mouseMove(divider, from + QPoint(dx, 0));
            QTest::mouseRelease(divider, Qt::LeftButton, {}, from + QPoint(dx, 0));
        };
        drag(-60);
        // Dragging 60 to the left moves the edge from 408 to 348 and widens the category list from
        // 112 to 172. The bookmark list keeps one pixel of distance and ends up 347 wide.
        QCOMPARE(w.列表框_分类->geometry(), QRect(348, 21, 172, 191));
        QCOMPARE(w.网址框->width(), 347);
        w.resize(700, 300);
        // After the window grows from 520 to 700 the category list is still 172 wide, so the added
        // width goes to the bookmark list.
        QCOMPARE(w.列表框_分类->width(), 172);
        drag(-600);
        // The drag asks for far more than there is room for. The category list stops at x 200, and
        // the one pixel between the lists leaves 199 for the bookmark list.
        QCOMPARE(w.网址框->width(), 200 - 1);
        drag(900);
        // The way back is limited too: however far the edge is dragged to the right, the category
        // list keeps its designed 112 pixels.
        QCOMPARE(w.列表框_分类->width(), 112);
    }

    void switchingCategories()
    {
        Collection c;
        SeedTwoCategories(c);
        MainWindow& w = c.Start();
        w.列表框_分类->setCurrentRow(1);
        QCOMPARE(Names(w), (QStringList{"邮箱", "日报"}));
        // Selecting a category also puts its name into the type field, so that a bookmark added
        // next goes there.
        QCOMPARE(w.类型框->currentText(), QStringLiteral("工作"));
        // A row filled by the category view carries the login mark too.
        QVERIFY(w.Bookmarks().RowAt(0).hasLogin);
        QVERIFY(!w.Bookmarks().RowAt(1).hasLogin);
        w.列表框_分类->setCurrentRow(2);
        QCOMPARE(Names(w), (QStringList{"默认", "邮箱", "日报"}));
        // 显示全部 is not a category, so choosing it leaves the type field on the last real one and
        // does not put its own name there.
        QCOMPARE(w.类型框->currentText(), QStringLiteral("工作"));
    }

    void switchingRewritesRowsInPlace()
    {
        Collection c;
        QList<Collection::Bookmark> bookmarks;
        for (int i = 0; i < 10; ++i)
            bookmarks.append(
                {QStringLiteral("甲%1").arg(i), QStringLiteral("a%1").arg(i), QStringLiteral("甲"), {}, {}});
        for (int i = 0; i < 3; ++i)
            bookmarks.append(
                {QStringLiteral("乙%1").arg(i), QStringLiteral("b%1").arg(i), QStringLiteral("乙"), {}, {}});
        c.Seed({QStringLiteral("甲"), QStringLiteral("乙")}, bookmarks);
        c.WriteSettings("[记录]\n当前分类=0\n");
        MainWindow& w = c.Start();
        QCOMPARE(w.Bookmarks().rowCount(), 10);

        // A spy records only what is emitted after it is connected, so all four stand before the
        // switch. A reset would make the view drop its state, so the model has to get by without
        // one.
        QSignalSpy resets(&w.Bookmarks(), &QAbstractItemModel::modelAboutToBeReset);
        QSignalSpy removed(&w.Bookmarks(), &QAbstractItemModel::rowsAboutToBeRemoved);
        QSignalSpy inserted(&w.Bookmarks(), &QAbstractItemModel::rowsAboutToBeInserted);
        QSignalSpy changed(&w.Bookmarks(), &QAbstractItemModel::dataChanged);
        w.列表框_分类->setCurrentRow(1);

        QCOMPARE(Names(w), (QStringList{"乙0", "乙1", "乙2"}));
        QCOMPARE(resets.count(), 0);
        QCOMPARE(inserted.count(), 0);
        QCOMPARE(removed.count(), 1);
        // The arguments are the parent, the first row and the last. Going from ten rows to three
        // removes rows 3 to 9 as one block.
        QCOMPARE(removed[0][1].toInt(), 3);
        QCOMPARE(removed[0][2].toInt(), 9);
        QCOMPARE(changed.count(), 1);
        // The three rows that stay are rewritten together: a single dataChanged covers rows 0 to
        // 2, where one signal for each row would make the view work three times.
        QCOMPARE(changed[0][0].toModelIndex().row(), 0);
        QCOMPARE(changed[0][1].toModelIndex().row(), 2);
    }

    // A long list of them all shows its first rows at once and the rest when read beside the
    // window; a change made before then waits for the rest and takes the right bookmark.
    void longListShowsItsFirstRowsThenAll_data()
    {
        QTest::addColumn<bool>("deleteAtOnce");
        QTest::newRow("left to come") << false;
        QTest::newRow("a row deleted before it came") << true;
    }

    void longListShowsItsFirstRowsThenAll()
    {
        QFETCH(bool, deleteAtOnce);
        // The number must be large enough for the list to arrive in parts. With a short list the
        // check that fewer than all rows are there right after the switch would fail.
        const int count = 60000;
        Collection c;
        QList<Collection::Bookmark> bookmarks;
        for (int i = 0; i < count; ++i)
            bookmarks.append({QString::number(i),
                              QStringLiteral("https://%1.cn/").arg(i),
                              i % 2 ? QStringLiteral("乙") : QStringLiteral("甲"),
                              {},
                              {}});
        c.Seed({QStringLiteral("甲"), QStringLiteral("乙")}, bookmarks);
        c.WriteSettings("[记录]\n当前分类=0\n");
        MainWindow& w = c.Start();
        QCOMPARE(w.Bookmarks().rowCount(), count / 2);

        w.列表框_分类->setCurrentRow(2);
        // No events are processed between the switch and this line, so the rest cannot have been
        // added yet. Code that uses the model right after a switch must not take the row count for
        // the number of bookmarks.
        QVERIFY(w.Bookmarks().rowCount() < count);
        QCOMPARE(w.Bookmarks().Cell(1, BookmarkListModel::NameColumn), QStringLiteral("1"));
        if (deleteAtOnce) {
            SelectRows(w, {1});
            c.services.messageAnswers.enqueue(MessageAnswer::Yes);
            Choose(w, QStringLiteral("删除网址"));
            // The deletion is not confined to the first part: when Choose returns, the remaining
            // rows have come in and one has gone, which leaves 59999. Row 1, which showed 1, now
            // shows 2.
            QCOMPARE(w.Bookmarks().rowCount(), count - 1);
            QCOMPARE(w.Bookmarks().Cell(1, BookmarkListModel::NameColumn), QStringLiteral("2"));
            QCOMPARE(c.Select(QStringLiteral("select count(*) from 网址 where 名称 = '1'")),
                     QStringList{"0"});
        } else {
            // Here nothing forces the rest in. QTRY_COMPARE keeps the event loop running while it
            // waits, which lets the rows read beside the window arrive.
            QTRY_COMPARE(w.Bookmarks().rowCount(), count);
        }
        const int last = w.Bookmarks().rowCount() - 1;
        // The last name is 59999 in both cases, at row 59999 when nothing was deleted and at row
        // 59998 after the deletion, so no row was lost or added twice where the parts meet.
        QCOMPARE(w.Bookmarks().Cell(last, BookmarkListModel::NameColumn), QString::number(count - 1));
    }

    void addRefusesMissingFieldsAndDuplicates_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("title");
        const QString missing = QStringLiteral("请输入网站名称、地址和分类！");
        QTest::newRow("no name") << ""
                                 << "https://x.cn/"
                                 << "工作" << missing << 0 << "";
        QTest::newRow("no address") << "某站"
                                    << ""
                                    << "工作" << missing << 0 << "";
        QTest::newRow("no category") << "某站"
                                     << "https://x.cn/"
                                     << "" << missing << 0 << "";
        // Unlike a missing field, a stored address is reported with an error icon and a title. The
        // columns for icon and title exist so that these differences are compared too.
        QTest::newRow("address already stored")
            << "某站"
            << "https://mail.example.cn/"
            << "工作"
            << "此网址已经收藏过" << int(MessageStyle::ErrorIcon) << "错误：";
        const QString notOpenable = QStringLiteral(
            "这个网址浏览器打不开：请以 https:// 等开头，或写成带点的网站名，如 www.baidu.com");
        // The bare word intranet is refused, while localhost:8080/admin is accepted in
        // addAcceptsWhatABrowserOpens. The check is therefore more than a search for a dot.
        for (const char* address : {"not a url", "intranet", "http://"})
            QTest::addRow("address %s", address)
                << "某站" << address << "工作" << notOpenable << int(MessageStyle::WarningIcon) << "";
    }

    // What a browser's address box takes is taken.
    void addAcceptsWhatABrowserOpens()
    {
        Collection c;
        SeedTwoCategories(c);
        MainWindow& w = c.Start();
        const QStringList addresses{
            "www.baidu.com",       "https://x.cn/a b",          "localhost:8080/admin",
            "192.168.1.1",         "file:///home/zhang/a.html", "中文.中国",
            "bbs.example.cn:8080", "/home/zhang/b.html"};
        for (const QString& address : addresses) {
            // The name is the same each time, as only the address has to be new. Each address is
            // accepted as typed, whether it has a scheme, a port, a space or Chinese letters.
            Type(w, QStringLiteral("某站"), address, QStringLiteral("工作"));
            w.按钮1->click();
        }
        // On an empty list value(0) gives an empty message, where an index would reach past the
        // end. It is there so that a failure prints the refusal's text.
        QVERIFY2(c.services.messages.isEmpty(), qPrintable(c.services.messages.value(0).text));
        // The three seeded bookmarks and the eight addresses make 11, so none was dropped without
        // a message.
        QCOMPARE(c.Select(QStringLiteral("select count(*) from 网址")), QStringList{"11"});
    }

    void addRefusesMissingFieldsAndDuplicates()
    {
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(QString, category);
        QFETCH(QString, text);
        QFETCH(int, icon);
        QFETCH(QString, title);
        Collection c;
        SeedTwoCategories(c);
        MainWindow& w = c.Start();
        Type(w, name, address, category, QStringLiteral("备注"));
        // Enter in the remark field does the same as the button 添加, so this covers the key as well
        // as the checks behind it.
        QTest::keyClick(w.备注框, Qt::Key_Return);

        QCOMPARE(c.services.messages.size(), 1);
        QCOMPARE(c.services.messages[0].text, text);
        QCOMPARE(c.services.messages[0].icon, icon);
        QCOMPARE(c.services.messages[0].title, title);
        // After a refusal the entry fields keep what was typed, so that it can be corrected; they
        // are cleared only once a bookmark has been stored.
        QCOMPARE(w.网站名框->text(), name);
        QCOMPARE(w.地址框->text(), address);
        QCOMPARE(w.Bookmarks().rowCount(), 3);
        QCOMPARE(c.Select(QStringLiteral("select count(*) from 网址")), QStringList{"3"});
    }

    void addStoresAndShowsTheBookmark()
    {
        Collection c;
        SeedTwoCategories(c);
        c.WriteSettings("[记录]\n当前分类=0\n");
        MainWindow& w = c.Start();
        // Name, address and remark hold quotes, a percent sign, an underscore, a semicolon and two
        // dashes, all of which mean something in SQL. They must come back letter for letter, which
        // fails if a value is pasted into a statement.
        const QString name = QStringLiteral("O'Brien的\"站\"");
        const QString address = QStringLiteral("https://x.cn/?q='1'%_;--");
        Type(w, name, address, QStringLiteral("新分类"), QStringLiteral("备'注"));
        w.按钮1->click();

        QVERIFY(c.services.messages.isEmpty());
        // Shown although the list shows another category.
        QCOMPARE(Names(w), (QStringList{"默认", name}));
        QCOMPARE(w.Bookmarks().Cell(1, BookmarkListModel::AddressColumn), address);
        // Name and address are cleared after adding, while category and remark stay. The next
        // bookmark can then go to the same category without choosing it again.
        QVERIFY(w.网站名框->text().isEmpty());
        QVERIFY(w.地址框->text().isEmpty());
        QCOMPARE(w.类型框->currentText(), QStringLiteral("新分类"));
        QCOMPARE(w.备注框->text(), QStringLiteral("备'注"));
        QCOMPARE(CategoryEntries(w), (QStringList{"软件下载", "工作", "新分类", "显示全部"}));
        QCOMPARE(TypeEntries(w), (QStringList{"软件下载", "工作", "新分类"}));
        QCOMPARE(c.Select(QStringLiteral("select 名称 || '|' || 分类 || '|' || 备注 from 网址 where "
                                         "地址='https://x.cn/?q=''1''%_;--'")),
                 QStringList{name + QStringLiteral("|新分类|备'注")});

        // Enter in any entry field adds too; the category is known now and added no more.
        int site = 0;
        // Every pass uses an address of its own, site1 to site3, because a repeated one would be
        // refused. Together with 默认 and the first bookmark added, the list then has 5 rows.
        for (QLineEdit* field : {w.网站名框, w.地址框, w.类型框->lineEdit()}) {
            Type(w, QStringLiteral("又一个"), QStringLiteral("https://site%1.cn/").arg(++site),
                 QStringLiteral("新分类"));
            QTest::keyClick(field, Qt::Key_Return);
        }
        // An ordinary key in the same field must add nothing, so the count stays at 5: only Enter
        // adds.
        QTest::keyClick(w.网站名框, Qt::Key_A);
        QCOMPARE(w.Bookmarks().rowCount(), 5);
        QCOMPARE(c.Select(QStringLiteral("select count(*) from 分类 where 分类名='新分类'")),
                 QStringList{"1"});
        QCOMPARE(CategoryEntries(w).size(), 4);
    }

    void addOfLoginDataStoresAllColumnsAndMarksTheRow()
    {
        Collection c;
        MainWindow& w = c.Start();
        // The values are given in the order the fields are declared: name, address, category,
        // remark, account, password and then the identifiers of the login form. The apostrophe in
        // the password covers quoting here as well.
        BookmarkRecord withAccount{QStringLiteral("网银"),
                                   QStringLiteral("https://bank.cn/"),
                                   QStringLiteral("金融"),
                                   {},
                                   QStringLiteral("li"),
                                   QStringLiteral("p'w"),
                                   QStringLiteral("user"),
                                   QStringLiteral("pass"),
                                   QStringLiteral("0"),
                                   QStringLiteral("go"),
                                   QStringLiteral("1"),
                                   QStringLiteral("按钮"),
                                   {}};
        BookmarkRecord passwordOnly;
        passwordOnly.name = QStringLiteral("论坛");
        passwordOnly.address = QStringLiteral("https://bbs.cn/");
        passwordOnly.category = QStringLiteral("金融");
        passwordOnly.password = QStringLiteral("secret");
        passwordOnly.accountId = QStringLiteral("user");
        QVERIFY(w.AddBookmark(withAccount));
        QVERIFY(w.AddBookmark(passwordOnly));
        // Row 0 is the default bookmark of a first start, so the two added ones are rows 1 and 2.
        // Only an account earns the login mark; a password alone does not.
        QVERIFY(w.Bookmarks().RowAt(1).hasLogin);
        QVERIFY(!w.Bookmarks().RowAt(2).hasLogin);
        // In SQL, joining anything with NULL gives NULL. The second value therefore shows that the
        // login columns of the bookmark without an account were not all filled, although it came
        // with a password.
        QCOMPARE(c.Select(QStringLiteral(
                     "select 账号||密码||账号标识||密码标识||标识类型||按钮标识||按钮标识类型||控件类型 "
                     "from 网址 where 分类='金融'")),
                 (QStringList{"lip'wuserpass0go1按钮", "<NULL>"}));
    }

    void modify_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("categories");
        QTest::newRow("same category: row rewritten in place")
            << "工作" << QStringList{"邮件", "日报"} << QStringList{"软件下载", "工作", "显示全部"};
        QTest::newRow("other category: row leaves the list")
            << "私人" << QStringList{"日报"} << QStringList{"软件下载", "工作", "私人", "显示全部"};
        // Adding refuses an empty category, but modifying accepts one: it is stored as empty text,
        // and the category list gets an entry without a name.
        QTest::newRow("emptied category is stored and registered")
            << "" << QStringList{"日报"} << QStringList{"软件下载", "工作", "", "显示全部"};
    }

    void modify()
    {
        QFETCH(QString, category);
        QFETCH(QStringList, names);
        QFETCH(QStringList, categories);
        Collection c;
        SeedTwoCategories(c);
        c.WriteSettings("[记录]\n当前分类=1\n");
        MainWindow& w = c.Start();
        // Selecting the row fills the entry fields, and 修改 writes back to this row. Without a
        // selected row the button only asks for one.
        SelectRows(w, {0});
        QCOMPARE(w.地址框->text(), QStringLiteral("https://mail.example.cn/"));
        QCOMPARE(w.备注框->text(), QStringLiteral("公司"));
        Type(w, QStringLiteral("邮件"), QStringLiteral("https://mail2.example.cn/"), category,
             QStringLiteral("新"));
        w.按钮4->click();

        QVERIFY(c.services.messages.isEmpty());
        QCOMPARE(Names(w), names);
        QCOMPARE(CategoryEntries(w), categories);
        // The window has no field for the account, so a change must leave it as it was. For the
        // first case the joined text is 邮件工作新zhang, with zhang still from the seed.
        QCOMPARE(c.Select(QStringLiteral(
                     "select 名称||分类||备注||账号 from 网址 where 地址='https://mail2.example.cn/'")),
                 QStringList{QStringLiteral("邮件") + category + QStringLiteral("新zhang")});
        QCOMPARE(w.网站名框->text(), QStringLiteral("邮件"));
    }

    // Enter in a field of the bookmark shown saves it (修改), rather than adding its address again.
    void enterOnTheShownBookmarkModifiesIt()
    {
        Collection c;
        SeedTwoCategories(c);
        c.WriteSettings("[记录]\n当前分类=1\n");
        MainWindow& w = c.Start();
        SelectRows(w, {0});
        // Only the name is changed, and the address field still holds the selected bookmark's
        // address. Adding it would be refused as already stored, so Enter has to save the row; the
        // count stays at 3.
        w.网站名框->setText(QStringLiteral("公司邮箱"));
        QTest::keyClick(w.网站名框, Qt::Key_Return);
        QVERIFY(c.services.messages.isEmpty());
        QCOMPARE(c.Select(QStringLiteral("select 名称 from 网址 where 地址='https://mail.example.cn/'")),
                 QStringList{"公司邮箱"});
        QCOMPARE(c.Select(QStringLiteral("select count(*) from 网址")), QStringList{"3"});
    }

    // The Menu key opens the menu at the current row, wherever the mouse is.
    void menuKeyOpensTheMenuAtTheRow()
    {
        Collection c;
        SeedTwoCategories(c);
        c.WriteSettings("[记录]\n当前分类=1\n");
        MainWindow& w = c.Start();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        SelectRows(w, {1});
        // The mouse is put in the lower right corner and the event itself names the point 3, 3.
        // Neither is where the menu belongs, so a menu placed by either would fail the comparison
        // below.
        QCursor::setPos(w.mapToGlobal(QPoint(w.width() - 5, w.height() - 5)));
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(3, 3),
                                  w.网址框->viewport()->mapToGlobal(QPoint(3, 3)));
        QApplication::sendEvent(w.网址框->viewport(), &menuKey);
        QMenu* menu = w.操作菜单;
        QTRY_VERIFY(menu->isVisible());
        const QRect row = w.网址框->visualRect(w.网址框->currentIndex());
        // The menu opens at the lower left corner of the current row, so the row stays visible
        // above it.
        QCOMPARE(menu->pos(), w.网址框->viewport()->mapToGlobal(row.bottomLeft()));
        // An open popup takes mouse and keyboard for itself, so it is closed before the test ends.
        menu->hide();
    }

    // Deleted elsewhere (another qavex on the collection) after it was shown: 修改 says so, stores
    // nothing, and what was typed stays.
    void modifyOfAGoneBookmarkIsSaid()
    {
        Collection c;
        SeedTwoCategories(c);
        c.WriteSettings("[记录]\n当前分类=1\n");
        MainWindow& w = c.Start();
        SelectRows(w, {0});
        c.Execute(QStringLiteral("delete from 网址 where 地址='https://mail.example.cn/'"));
        Type(w, QStringLiteral("邮件"), QStringLiteral("https://mail2.example.cn/"), QStringLiteral("工作"),
             QStringLiteral("新"));
        w.按钮4->click();
        QCOMPARE(c.services.messages.value(0).text, QStringLiteral("此网址已被删除"));
        // The pattern matches both the old address and the new mail2 one, so an empty result rules
        // out that the change brought the deleted bookmark back or stored a new one.
        QVERIFY(c.Select(QStringLiteral("select 名称 from 网址 where 地址 like 'https://mail%'")).isEmpty());
        QCOMPARE(w.网站名框->text(), QStringLiteral("邮件"));
        QCOMPARE(w.地址框->text(), QStringLiteral("https://mail2.example.cn/"));
    }

    void modifyNeedsARowNameAndAddress()
    {
        Collection c;
        SeedTwoCategories(c);
        MainWindow& w = c.Start();
        // The first click comes before any row is selected, the second with a row but without a
        // name. The two messages must come in that order, and the list must be unchanged after
        // both.
        w.按钮4->click();
        SelectRows(w, {1});
        w.网站名框->clear();
        w.按钮4->click();
        QCOMPARE(c.services.messages.size(), 2);
        QCOMPARE(c.services.messages[0].text, QStringLiteral("请选择要修改的记录"));
        QCOMPARE(c.services.messages[1].text, QStringLiteral("网址名称和网页地址不能为空"));
        QCOMPARE(c.services.messages[1].icon, 0);
        QCOMPARE(c.services.messages[1].title, QString());
        QCOMPARE(Names(w), (QStringList{"默认", "邮箱", "日报"}));
    }

    void deleteSelectedRows_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("yes") << MessageAnswer::Yes << QStringList{"0", "2", "5"};
        QTest::newRow("no") << MessageAnswer::No << QStringList{"0", "1", "2", "3", "4", "5"};
    }

    void deleteSelectedRows()
    {
        QFETCH(int, answer);
        QFETCH(QStringList, names);
        Collection c;
        QList<Collection::Bookmark> bookmarks;
        for (int i = 0; i < 6; ++i)
            bookmarks.append(
                {QString::number(i), QStringLiteral("https://%1.cn/").arg(i), QStringLiteral("甲"), {}, {}});
        c.Seed({QStringLiteral("甲")}, bookmarks);
        MainWindow& w = c.Start();
        // The rows are chosen out of order and not side by side. Removing them one by one from the
        // top would shift the later ones, row 3 becoming row 2 once row 1 is gone; the expected 0,
        // 2, 5 would expose that.
        SelectRows(w, {4, 1, 3});
        c.services.messageAnswers.enqueue(answer);
        Choose(w, QStringLiteral("删除网址"));

        QCOMPARE(c.services.messages.size(), 1);
        QCOMPARE(c.services.messages[0].text, QStringLiteral("确定删除选定网址吗？"));
        QCOMPARE(c.services.messages[0].icon, MessageStyle::QuestionIcon);
        QCOMPARE(c.services.messages[0].buttons, MessageStyle::YesNo);
        QCOMPARE(c.services.messages[0].title, QStringLiteral("询问"));
        QCOMPARE(Names(w), names);
        // With 否 all six names stay both on show and in the database, so the same comparison
        // serves both answers.
        QCOMPARE(c.Select(QStringLiteral("select 名称 from 网址")), names);
    }

    // Collections from the Windows program may hold one address twice: a row is changed and
    // deleted by its own ID, and no modification makes a second bookmark of a stored address.
    void oneAddressTwice()
    {
        Collection c;
        const QString twice = QStringLiteral("https://same.example/");
        c.Seed(
            {QStringLiteral("甲")},
            {{QStringLiteral("一"), twice, QStringLiteral("甲"), {}, {}},
             {QStringLiteral("二"), twice, QStringLiteral("甲"), {}, {}},
             {QStringLiteral("三"), QStringLiteral("https://other.example/"), QStringLiteral("甲"), {}, {}}});
        MainWindow& w = c.Start();

        // The third bookmark would take over an address already stored twice, which is refused,
        // and its row keeps the old address.
        SelectRows(w, {2});
        Type(w, QStringLiteral("三"), twice, QStringLiteral("甲"), {});
        w.按钮4->click();
        QCOMPARE(c.services.messages.size(), 1);
        QCOMPARE(c.services.messages[0].text, QStringLiteral("此网址已经收藏过"));
        QCOMPARE(c.Select(QStringLiteral("select 名称 || 地址 from 网址 where 名称='三'")),
                 QStringList{"三https://other.example/"});

        // This bookmark already shares its address with another and keeps it, so the change is
        // allowed. Only a change to an address stored elsewhere is refused, or such old rows could
        // never be edited.
        SelectRows(w, {1});
        Type(w, QStringLiteral("二改"), twice, QStringLiteral("甲"), {});
        w.按钮4->click();
        // Only the second name has changed. A statement that picked its row by address would have
        // renamed the first one too.
        QCOMPARE(c.Select(QStringLiteral("select 名称 from 网址 order by ID")),
                 (QStringList{"一", "二改", "三"}));

        c.services.messageAnswers.enqueue(MessageAnswer::Yes);
        // Deleting the first row must leave its twin alone, which again holds only if the row is
        // found by its ID.
        SelectRows(w, {0});
        Choose(w, QStringLiteral("删除网址"));
        QCOMPARE(Names(w), (QStringList{"二改", "三"}));
        QCOMPARE(c.Select(QStringLiteral("select 名称 from 网址 order by ID")), (QStringList{"二改", "三"}));
    }

    void deleteWithoutSelection()
    {
        Collection c;
        MainWindow& w = c.Start();
        Choose(w, QStringLiteral("删除网址"));
        QCOMPARE(c.services.messages.size(), 1);
        QCOMPARE(c.services.messages[0].text, QStringLiteral("请选择要删除的网址!"));
        QCOMPARE(w.Bookmarks().rowCount(), 1);
    }

    void clearAll()
    {
        Collection c;
        SeedTwoCategories(c);
        MainWindow& w = c.Start();
        c.services.messageAnswers.enqueue(MessageAnswer::Yes);
        Choose(w, QStringLiteral("清空数据"));
        QCOMPARE(
            c.services.messages[0].text,
            QStringLiteral("确定清空网址数据吗？\n全部 3 个网址和所有分类将被删除。清空前的收藏会保存在 %1，"
                           "需要时可以从那里找回。")
                .arg(c.Path(QStringLiteral("qavex.mdb.bak"))));
        QVERIFY(c.services.messages[0].secondIsDefault);
        // Said when it is done, not only asked before.
        QCOMPARE(c.services.messages.size(), 2);
        QCOMPARE(c.services.messages[1].text, QStringLiteral("已清空"));
        QCOMPARE(w.Bookmarks().rowCount(), 0);
        // The way back to every bookmark stays; the deleted names are no longer on offer.
        QCOMPARE(CategoryEntries(w), QStringList{"显示全部"});
        QCOMPARE(TypeEntries(w), QStringList{});
        QCOMPARE(w.地址框->text(), QString());
        QCOMPARE(c.Select(QStringLiteral("select count(*) from 网址")), QStringList{"0"});
        QCOMPARE(c.Select(QStringLiteral("select count(*) from 分类")), QStringList{"0"});
        // The history of addresses is emptied together with bookmarks and categories, so nothing
        // of the old collection remains in any of the three tables.
        QCOMPARE(c.Select(QStringLiteral("select count(*) from 历史地址")), QStringList{"0"});
        // The collection as it was stays beside it, for the user only.
        const QString backup = c.Path(QStringLiteral("qavex.mdb.bak"));
        // The mask keeps the bits for owner, group and others and leaves out those for the current
        // user, which Qt reports separately. What remains must be reading and writing by the owner
        // and nothing more.
        QCOMPARE(int(QFile::permissions(backup) & 0x7077), int(QFile::ReadOwner | QFile::WriteOwner));
        {
            // The database and query objects live in a block of their own, because Qt wants them
            // gone before removeDatabase is called on their connection.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("backup"));
            db.setDatabaseName(backup);
            QVERIFY(db.open());
            QSqlQuery q(QStringLiteral("select count(*) from 网址"), db);
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), 3);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("backup"));

        // 工作 was deleted with everything else, so adding a bookmark to it has to register it
        // again, as a single entry.
        Type(w, QStringLiteral("新"), QStringLiteral("https://n.cn/"), QStringLiteral("工作"));
        w.按钮1->click();
        QCOMPARE(CategoryEntries(w), (QStringList{"工作", "显示全部"}));
        QCOMPARE(Names(w), QStringList{"新"});
        QCOMPARE(c.Select(QStringLiteral("select 分类名 from 分类")), QStringList{"工作"});
    }

    void clearingWithoutABackupIsRefused()
    {
        Collection c;
        SeedTwoCategories(c);
        // Something that is no file holds the backup's name: no copy can be made.
        QVERIFY(QDir().mkpath(c.Path(QStringLiteral("qavex.mdb.bak/x"))));
        MainWindow& w = c.Start();
        c.services.messageAnswers.enqueue(MessageAnswer::Yes);
        Choose(w, QStringLiteral("清空数据"));
        QCOMPARE(c.services.messages.last().text,
                 QStringLiteral("无法备份数据库（qavex.mdb.bak），数据未清空"));
        QCOMPARE(c.Select(QStringLiteral("select count(*) from 网址")), QStringList{"3"});
        QCOMPARE(w.Bookmarks().rowCount(), 3);
        // A failed backup must not leave a partly written file beside the collection.
        QVERIFY(!QFile::exists(c.Path(QStringLiteral("qavex.mdb.bak.part"))));
    }

    // A database that refuses a change never shows the change as stored.
    void refusedChangesAreReported()
    {
        Collection c;
        SeedTwoCategories(c);
        // The triggers make the database itself refuse a statement: raise with abort undoes that
        // statement and returns an error. Each looks at the name, so only rows called 拒绝, or 日报
        // for deletion, are refused and the others go through.
        c.Execute(QStringLiteral("create trigger refuse_insert before insert on 网址 when new.名称='拒绝' "
                                 "begin select raise(abort, 'refused'); end"));
        c.Execute(QStringLiteral("create trigger refuse_update before update on 网址 when new.名称='拒绝' "
                                 "begin select raise(abort, 'refused'); end"));
        c.Execute(QStringLiteral("create trigger refuse_delete before delete on 网址 when old.名称='日报' "
                                 "begin select raise(abort, 'refused'); end"));
        MainWindow& w = c.Start();

        Type(w, QStringLiteral("拒绝"), QStringLiteral("https://no.cn/"), QStringLiteral("新类"));
        w.按钮1->click();
        QCOMPARE(c.services.messages.size(), 1);
        QCOMPARE(c.services.messages[0].text, QStringLiteral("添加失败"));
        QCOMPARE(c.services.messages[0].icon, MessageStyle::ErrorIcon);
        QCOMPARE(c.services.messages[0].title, QStringLiteral("错误："));
        QCOMPARE(w.网站名框->text(), QStringLiteral("拒绝"));
        QCOMPARE(Names(w), (QStringList{"默认", "邮箱", "日报"}));
        // The bookmark was refused, so its new category must not be registered either; the list
        // still has its two categories and 显示全部.
        QCOMPARE(CategoryEntries(w).size(), 3);

        SelectRows(w, {1});
        w.网站名框->setText(QStringLiteral("拒绝"));
        w.按钮4->click();
        QCOMPARE(c.services.messages.size(), 2);
        QCOMPARE(c.services.messages[1].text, QStringLiteral("修改失败"));
        QCOMPARE(c.services.messages[1].icon, MessageStyle::ErrorIcon);
        QCOMPARE(c.services.messages[1].title, QStringLiteral("错误："));
        QCOMPARE(Names(w), (QStringList{"默认", "邮箱", "日报"}));

        // Deleting several rows is not all or nothing: 默认 and 邮箱 go, 日报 is refused and stays. The
        // list has to show exactly what is left, and the message says that not everything was
        // deleted.
        SelectRows(w, {0, 1, 2});
        c.services.messageAnswers.enqueue(MessageAnswer::Yes);
        Choose(w, QStringLiteral("删除网址"));
        QCOMPARE(c.services.messages.last().text, QStringLiteral("删除网址失败，网址未全部删除"));
        QCOMPARE(Names(w), QStringList{"日报"});
        QCOMPARE(c.Select(QStringLiteral("select 名称 from 网址")), QStringList{"日报"});
    }

    // Every other change the database refuses is said, and nothing on show pretends otherwise.
    void otherRefusedWritesAreReported_data()
    {
        QTest::addColumn<QString>("refuse");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<QStringList>("stored");
        const QStringList before{"软件下载", "工作", "显示全部"};
        const QStringList all{"默认:软件下载", "邮箱:工作", "日报:工作"};
        // The first column is the middle part of a trigger definition, with its moment, table and
        // condition. The last two are the category entries and the stored rows expected after the
        // refusal.
        QTest::newRow("rename") << "before update on 分类"
                                << "重命名"
                                << "重命名分类失败，分类未改变" << before << all;
        // Deleting a category also deletes its bookmarks, but when the category row is refused the
        // bookmarks must still be there. The whole deletion is undone, not half of it.
        QTest::newRow("delete category") << "before delete on 分类"
                                         << "删除"
                                         << "删除分类失败，分类未改变" << before << all;
        QTest::newRow("clear") << "before delete on 分类"
                               << "清空数据"
                               << "清空数据失败，数据未改变" << before << all;
        // Moving goes row by row, unlike deleting a category: 邮箱 arrives in 软件下载 and stays there
        // although 日报 is refused.
        QTest::newRow("move") << "before update on 网址 when new.名称='日报'"
                              << "修改分类"
                              << "修改分类失败，网址未全部移动" << before
                              << QStringList{"默认:软件下载", "邮箱:软件下载", "日报:工作"};
        // The import file has three lines: 拒绝 is refused by the trigger, 默认 is already stored and
        // 好 goes in. That gives the three counts of 1, and 新类 is listed because of 好.
        QTest::newRow("import: a refused line is left out")
            << "before insert on 网址 when new.名称='拒绝'"
            << "导入数据"
            << "已导入 1 个网址，1 个已经收藏过的网址未导入，1 行无法存入数据库"
            << QStringList{"软件下载", "工作", "新类", "显示全部"} << all + QStringList{"好:新类"};
        // Here the category cannot be registered, but the bookmark 好 is stored with it all the
        // same. The message counts the category, and the list shows no entry for it.
        QTest::newRow("import: a refused category")
            << "before insert on 分类"
            << "导入数据"
            << "已导入 1 个网址，1 个已经收藏过的网址未导入，1 行无法存入数据库，1 个分类无法登记" << before
            << all + QStringList{"好:新类"};
    }

    void otherRefusedWritesAreReported()
    {
        Collection c;
        SeedTwoCategories(c);
        QFETCH(QString, refuse);
        // The trigger is created after the seeding, because one that refuses inserts would also
        // refuse the seed's own rows.
        c.Execute(
            QStringLiteral("create trigger refuse %1 begin select raise(abort, 'refused'); end").arg(refuse));
        // This holds only for the refused category import. It adds a second trigger so that the
        // line 拒绝 fails there too, which the message counts as one line that could not be stored.
        if (refuse.contains(QStringLiteral("on 分类")) && refuse.contains(QStringLiteral("insert")))
            c.Execute(QStringLiteral("create trigger refuse_line before insert on 网址 when new.名称='拒绝' "
                                     "begin select raise(abort, 'refused'); end"));
        MainWindow& w = c.Start();
        QFETCH(QString, action);
        if (action == QStringLiteral("重命名") || action == QStringLiteral("删除")) {
            // Renaming takes the queued name and deleting the queued 是, so one branch can serve
            // both commands. Row 1 is 工作, the category the refusal must leave as it was.
            w.列表框_分类->setCurrentRow(1);
            c.services.inputAnswers.enqueue(QStringLiteral("新名"));
            c.services.messageAnswers.enqueue(MessageAnswer::Yes);
            ChooseCategoryItem(w, action);
        } else if (action == QStringLiteral("修改分类")) {
            SelectRows(w, {1, 2});
            WhenModal([](QWidget* dialog) {
                dialog->findChild<QComboBox*>()->setCurrentText(QStringLiteral("软件下载"));
                QTest::keyClick(dialog, Qt::Key_Return);
            });
            Choose(w, action);
        } else if (action == QStringLiteral("导入数据")) {
            QTemporaryDir dir;
            const QString file = dir.filePath(QStringLiteral("in.txt"));
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            // Each line is name, address, category and remark, divided by bars and ended by CR LF;
            // the remarks are empty. The second line repeats the seeded address so that it counts
            // as already stored.
            out.write(QStringLiteral(
                          "拒绝|https://no.cn/|新类|\r\n默认|%1|软件下载|\r\n好|https://ok.cn/|新类|\r\n")
                          .arg(DefaultAddress)
                          .toUtf8());
            // The file is closed before the import so that its buffered content is on disk when it
            // is read.
            out.close();
            c.services.fileAnswers.enqueue(file);
            Choose(w, action);
        } else {
            c.services.messageAnswers.enqueue(MessageAnswer::Yes);
            Choose(w, action);
        }
        QFETCH(QString, message);
        QCOMPARE(c.services.messages.last().text, message);
        QFETCH(QStringList, categories);
        QCOMPARE(CategoryEntries(w), categories);
        QFETCH(QStringList, stored);
        // The rows are read in the order of their IDs, so the comparison does not hang on the
        // order the database happens to return.
        QCOMPARE(c.Select(QStringLiteral("select 名称 || ':' || 分类 from 网址 order by ID")), stored);
    }

    void columnsUseTheWidthTheyHave()
    {
        Collection c;
        const QString address = QStringLiteral("https://www.example.cn/") + QString(60, u'a');
        const QString remark = QStringLiteral("一条相当长的备注，写着这个网站是做什么的");
        c.Seed({QStringLiteral("工作")},
               {{QStringLiteral("长"), address, QStringLiteral("工作"), remark, {}}});
        c.WriteSettings("[记录]\n当前分类=0\n");
        MainWindow& w = c.Start();
        // The window is made wide enough for the long address and the remark together. The columns
        // must then use this room and not stay at their designed widths with the text cut off.
        w.resize(1400, 500);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        BookmarkListView* list = w.网址框;
        const auto widths = [&] {
            QList<int> all;
            for (int column = 0; column < 4; ++column)
                all.append(list->columnWidth(column));
            return all;
        };
        const auto textFits = [&](int column, const QString& text) {
            // The column has to be wider than the text alone, because a cell also needs some
            // margin around it.
            return list->columnWidth(column) > QFontMetrics(list->font()).horizontalAdvance(text);
        };
        QVERIFY(textFits(BookmarkListModel::AddressColumn, address));
        QVERIFY(textFits(BookmarkListModel::RemarkColumn, remark));
        // The room left over goes to the last column, up to the right edge.
        const QList<int> shown = widths();
        // The four widths add up to the visible width exactly, so there is neither an empty strip
        // at the right nor a need to scroll sideways.
        QCOMPARE(shown[0] + shown[1] + shown[2] + shown[3], list->viewport()->width());

        // A bigger font: the columns follow it.
        w.SetListFont({}, 20);
        // The same address needs more pixels at size 20, so a width worked out for the old font
        // and kept would be too small.
        QVERIFY(textFits(BookmarkListModel::AddressColumn, address));

        // An empty search leaves the columns no narrower than designed.
        c.services.inputAnswers.enqueue(QStringLiteral("无此名"));
        Choose(w, QStringLiteral("在名称中查找..."));
        const QList<int> empty = widths();
        // With no row there is no text to measure, and the designed widths 105, 168, 75 and 50
        // serve as the lower limits.
        QVERIFY(empty[0] >= 105 && empty[1] >= 168 && empty[2] >= 75 && empty[3] >= 50);
    }

    void categoryNamesOnOfferFollowRenameAndDelete()
    {
        Collection c;
        SeedTwoCategories(c);
        MainWindow& w = c.Start();
        w.列表框_分类->setCurrentRow(1);
        c.services.inputAnswers.enqueue(QStringLiteral("办公"));
        ChooseCategoryItem(w, QStringLiteral("重命名"));
        // The type field has its own list of names, so it must be updated along with the category
        // list; otherwise the old name could still be picked and would be registered again.
        QCOMPARE(TypeEntries(w), (QStringList{"软件下载", "办公"}));

        // The entry fields show a bookmark of the category; deleting it empties them.
        SelectRows(w, {0});
        QCOMPARE(w.地址框->text(), QStringLiteral("https://mail.example.cn/"));
        c.services.messageAnswers.enqueue(MessageAnswer::Yes);
        ChooseCategoryItem(w, QStringLiteral("删除"));
        QCOMPARE(TypeEntries(w), QStringList{"软件下载"});
        QCOMPARE(w.地址框->text(), QString());
        QCOMPARE(w.网站名框->text(), QString());
    }

    void builtInBrowserOptionIsStoredAtOnce()
    {
        Collection c;
        MainWindow& w = c.Start();
        // One IniFile object is read twice and gives 真 first and 假 later, so it has to take the
        // value from the file at each reading and not keep the earlier one.
        const IniFile settings(c.Path(QStringLiteral("qavex.ini")));
        Choose(w, QStringLiteral("使用自带浏览器"));
        QVERIFY(w.使用自带浏览器->isChecked());
        QCOMPARE(settings.Read(Settings::BuiltInBrowser), QStringLiteral("真"));
        QVERIFY(c.Start().使用自带浏览器->isChecked());
        // Start has opened a new window, so it is now reached through c.window() and not through
        // w. Three choices take the option from on to off, on and off again, which shows that
        // every one of them turns it round.
        Choose(c.window(), QStringLiteral("使用自带浏览器"));
        Choose(c.window(), QStringLiteral("使用自带浏览器"));
        Choose(c.window(), QStringLiteral("使用自带浏览器"));
        QVERIFY(!c.window().使用自带浏览器->isChecked());
        QCOMPARE(settings.Read(Settings::BuiltInBrowser), QStringLiteral("假"));
        QVERIFY(!c.Start().使用自带浏览器->isChecked());
    }

    void doubleClickOpensOnlyACurrentRow()
    {
        Collection c;
        MainWindow& w = c.Start();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QSignalSpy opened(&w, &MainWindow::openBookmarkRequested);
        const QRect firstRow = w.网址框->visualRect(w.Bookmarks().index(0, 0));
        // The single click makes the row current first. The double click must then ask to open it
        // exactly once, and the signal carries the row number 0.
        QTest::mouseClick(w.网址框->viewport(), Qt::LeftButton, {}, firstRow.center());
        QTest::mouseDClick(w.网址框->viewport(), Qt::LeftButton, {}, firstRow.center());
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened[0][0].toInt(), 0);
        w.网址框->clearSelection();
        // The point lies 40 pixels below the only row, in the empty part of the list. A double
        // click there must open nothing, so the count stays at 1.
        QTest::mouseDClick(w.网址框->viewport(), Qt::LeftButton, {}, QPoint(5, firstRow.bottom() + 40));
        QCOMPARE(opened.count(), 1);
    }
};

// The QApplication made here exists before the data functions run, which is why
// savedAppearance_data can ask it for the palette.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
