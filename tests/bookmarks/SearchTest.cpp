/*
 * Runs the window's two find commands, by name and by address, and checks what they leave in the
 * list, the caption, the entry fields and the messages. Each test has its own Collection: data and
 * settings go in before Start, and the answers to prompts are queued before the command that asks
 * for them. The cancelling tests use 300,000 bookmarks so that there is work in progress to
 * interrupt. The last test follows the index through an import, a clearing and a single added
 * bookmark.
 */
#include "BookmarkListModel.h"
#include "Collection.h"
#include "WindowProbes.h"

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// 甲 holds 一, 乙 holds 二; 甲 is chosen.
MainWindow& StartWithTwoCategories(Collection& c)
{
    c.Seed({QStringLiteral("甲"), QStringLiteral("乙")},
           {{QStringLiteral("一"), QStringLiteral("https://a.cn/"), QStringLiteral("甲"), {}, {}},
            {QStringLiteral("二"), QStringLiteral("https://b.cn/"), QStringLiteral("乙"), {}, {}}});
    // Row 0 is 甲. Written before Start, so the window opens with that category already chosen.
    c.WriteSettings("[记录]\n当前分类=0\n");
    return c.Start();
}

class SearchTest : public QObject {
    Q_OBJECT

private slots:
    // The expected names stand in stored order, since the result is compared as a list and not as
    // a set.
    void findByPartOfNameOrAddress_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        const QString byName = QStringLiteral("在名称中查找...");
        const QString byAddress = QStringLiteral("在地址中查找...");
        // As a LIKE wildcard this would match all six bookmarks.
        QTest::newRow("percent is a percent") << byName << "%" << QStringList{"100%好"};
        // axb is seeded for this row: an underscore taken as a wildcard would find it too.
        QTest::newRow("underscore is an underscore") << byName << "a_b" << QStringList{"a_b"};
        // A quote pasted into the SQL text would end the string literal early.
        QTest::newRow("quote") << byName << "O'N" << QStringList{"O'Neil"};
        QTest::newRow("ascii case ignored") << byName << "abc" << QStringList{"ABC站", "abc"};
        QTest::newRow("empty text lists all")
            << byName << "" << QStringList{"100%好", "a_b", "axb", "O'Neil", "ABC站", "abc"};
        QTest::newRow("nothing found") << byName << "无此名" << QStringList{};
        // Cut at the NUL, the text would be abc and find two bookmarks; taken whole, it finds
        // none.
        QTest::newRow("NUL taken literally") << byName << QStringLiteral("abc") + QChar(0) << QStringList{};
        QTest::newRow("address, middle") << byAddress << "example" << QStringList{"a_b", "axb"};
        QTest::newRow("address, start") << byAddress << "ftp:" << QStringList{"O'Neil"};
        QTest::newRow("address, end") << byAddress << ".net/" << QStringList{"abc"};
    }

    void findByPartOfNameOrAddress()
    {
        QFETCH(QString, item);
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        Collection c;
        // Matches are spread over both categories: "example" finds a_b in 甲 and axb in 乙, so a
        // search confined to the chosen category would fail.
        c.Seed({QStringLiteral("甲"), QStringLiteral("乙")},
               {{QStringLiteral("100%好"), QStringLiteral("https://a.cn/"), QStringLiteral("甲"), {}, {}},
                {QStringLiteral("a_b"),
                 QStringLiteral("https://www.example.cn/x"),
                 QStringLiteral("甲"),
                 {},
                 {}},
                {QStringLiteral("axb"), QStringLiteral("https://example.org/"), QStringLiteral("乙"), {}, {}},
                {QStringLiteral("O'Neil"),
                 QStringLiteral("ftp://o.cn/"),
                 QStringLiteral("乙"),
                 {},
                 QStringLiteral("on")},
                {QStringLiteral("ABC站"), QStringLiteral("https://b.cn/"), QStringLiteral("乙"), {}, {}},
                {QStringLiteral("abc"), QStringLiteral("http://c.net/"), QStringLiteral("乙"), {}, {}}});
        c.WriteSettings("[记录]\n当前分类=1\n");
        MainWindow& w = c.Start();
        c.services.inputAnswers.enqueue(text);
        Choose(w, item);
        QCOMPARE(Names(w), names);
        // The search covers every category but must not move the choice from 乙, row 1.
        QCOMPARE(w.SelectedCategoryRow(), 1);
        QVERIFY2(w.windowTitle().endsWith(QStringLiteral("搜索结果：%1 个").arg(names.size())),
                 qPrintable(w.windowTitle()));
        // O'Neil alone is seeded with a value in the last field. The flag has to follow the
        // bookmark to whatever row the result gives it, not stay with a position in the full list.
        for (int row = 0; row < w.Bookmarks().rowCount(); ++row)
            QCOMPARE(w.Bookmarks().RowAt(row).hasLogin, names[row] == QStringLiteral("O'Neil"));
        // Only an empty result is said: it must not look like an empty collection.
        QCOMPARE(c.services.messages.size(), names.isEmpty() ? 1 : 0);
        // With no rows there is nothing to delete, so the rest applies only to searches that found
        // something.
        if (names.isEmpty()) {
            QCOMPARE(c.services.messages[0].text, QStringLiteral("没有找到符合条件的网址"));
            return;
        }
        // A match deleted from the list: the caption counts what is left.
        SelectRows(w, {0});
        c.services.messageAnswers.enqueue(MessageAnswer::Yes);
        Choose(w, QStringLiteral("删除网址"));
        QCOMPARE(w.Bookmarks().rowCount(), names.size() - 1);
        QVERIFY2(w.windowTitle().endsWith(QStringLiteral("搜索结果：%1 个").arg(names.size() - 1)),
                 qPrintable(w.windowTitle()));
    }

    void choosingTheSelectedCategoryEndsTheSearch_data()
    {
        QTest::addColumn<bool>("byKeyboard");
        QTest::newRow("click") << false;
        QTest::newRow("Enter") << true;
    }

    // The chosen row does not change here, and QListWidget signals a current row only when it
    // changes. The click or key itself therefore has to end the search.
    void choosingTheSelectedCategoryEndsTheSearch()
    {
        QFETCH(bool, byKeyboard);
        Collection c;
        MainWindow& w = StartWithTwoCategories(c);
        w.show();
        c.services.inputAnswers.enqueue(QStringLiteral("二"));
        Choose(w, QStringLiteral("在名称中查找..."));
        QCOMPARE(Names(w), QStringList{"二"});

        QListWidget* list = w.列表框_分类;
        if (byKeyboard) {
            list->setFocus();
            QTest::keyClick(list, Qt::Key_Return);
        } else {
            // Item rectangles are in the viewport's coordinates, so the click is sent there and
            // not to the list widget.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(list->item(0)).center());
        }
        QCOMPARE(w.SelectedCategoryRow(), 0);
        // The search had shown 二 from the other category; back in 甲 only 一 may be listed.
        QCOMPARE(Names(w), QStringList{"一"});
        QVERIFY2(!w.windowTitle().contains(QStringLiteral("搜索结果")), qPrintable(w.windowTitle()));
    }

    // The entry fields never keep a bookmark the list no longer shows; what the user typed stays.
    void entryFieldsFollowTheList()
    {
        Collection c;
        MainWindow& w = StartWithTwoCategories(c);
        SelectRows(w, {0});
        QCOMPARE(w.地址框->text(), QStringLiteral("https://a.cn/"));
        // Both fields were filled by selecting 一, which the new list does not hold, so they must
        // be emptied.
        w.列表框_分类->setCurrentRow(1);
        QCOMPARE(Names(w), QStringList{"二"});
        QVERIFY(w.网站名框->text().isEmpty());
        QVERIFY(w.地址框->text().isEmpty());

        // This text was typed and belongs to no bookmark, so the next change of category has to
        // leave it alone.
        w.网站名框->setText(QStringLiteral("新站"));
        w.地址框->setText(QStringLiteral("https://new.cn/"));
        w.列表框_分类->setCurrentRow(0);
        QCOMPARE(w.网站名框->text(), QStringLiteral("新站"));
        QCOMPARE(w.地址框->text(), QStringLiteral("https://new.cn/"));
    }

    // No answer is queued, so the prompt ends as cancelled. The recorded prompt proves that the
    // command did ask, and the one row is the bookmark a new collection starts with.
    void cancelledSearchKeepsTheList()
    {
        Collection c;
        MainWindow& w = c.Start();
        Choose(w, QStringLiteral("在地址中查找..."));
        QCOMPARE(c.services.inputPrompts, QStringList{"输入要查找的网址。可为网址部分内容。"});
        QCOMPARE(w.Bookmarks().rowCount(), 1);
    }

    // A file an older qavex made has no index: the first search builds it beside the window; 取消
    // stops the building where it is and leaves no half index behind, and the search still finds
    // by looking at every row.
    void cancelledIndexLeavesNothingBehind()
    {
        Collection c;
        c.Seed({QStringLiteral("甲")}, {});
        for (const char* made :
             {"trigger 网址索引_插入", "trigger 网址索引_删除", "trigger 网址索引_修改", "table 网址索引"})
            c.Execute(QStringLiteral("drop ") + QString::fromUtf8(made));
        // Added after the index and its triggers are dropped, so the rows are stored without being
        // indexed.
        c.AddNumberedBookmarks(300000, QStringLiteral("甲"));
        MainWindow& w = c.Start();
        // With no delay the progress shows at once, however fast the machine is, and there is
        // something to cancel.
        w.SetProgressDelay(0);
        // Has to exist before the command runs, because Choose returns only when the search is
        // over. The text names the progress to cancel.
        CancelProgressLater cancel(0, QStringLiteral("第一次查找，正在为全部网址建立索引……"));
        c.services.inputAnswers.enqueue(QStringLiteral("站29999"));
        Choose(w, QStringLiteral("在名称中查找..."));
        QCOMPARE(cancel.shown, 1);
        QCOMPARE(Names(w).size(), 11); // 29999 and 299990–299999
        // Time for a building that went on to store what it built.
        QTest::qWait(3000);
        // The prefix matches the triggers as well as the table, so either one left behind makes
        // the count differ from 0.
        QCOMPARE(c.Select(QStringLiteral("select count(*) from sqlite_master where name like '网址索引%'")),
                 QStringList{"0"});
    }

    // A search reads beside the window: 取消 gives it up, and the list stays as it was, nothing said.
    void cancelledSearchLeavesTheList()
    {
        Collection c;
        c.Seed({QStringLiteral("甲")}, {});
        c.AddNumberedBookmarks(300000, QStringLiteral("甲"));
        MainWindow& w = c.Start();
        // Rows may still be arriving after Start. Waiting for all of them makes the same count
        // after the cancelling mean an untouched list.
        QTRY_COMPARE(w.Bookmarks().rowCount(), 300000);
        w.SetProgressDelay(0);
        CancelProgressLater cancel(0, QStringLiteral("正在查找……"));
        c.services.inputAnswers.enqueue(QStringLiteral("99"));
        Choose(w, QStringLiteral("在名称中查找..."));
        QCOMPARE(cancel.shown, 1);
        QCOMPARE(w.Bookmarks().rowCount(), 300000);
        // The row count alone would not show a window that still believed it was listing matches.
        QVERIFY(!w.ShowingMatches());
        QVERIFY(c.services.messages.isEmpty());
    }

    // Bulk imports and clearing set the index aside and make it again: searches after them see
    // exactly what is stored.
    void searchFollowsBulkChanges()
    {
        Collection c;
        MainWindow& w = c.Start();
        c.services.inputAnswers.enqueue(QStringLiteral("腾讯"));
        Choose(w, QStringLiteral("在名称中查找..."));
        QCOMPARE(Names(w), QStringList{"腾讯软件中心"});

        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("many.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The fields are name, address, category and an empty remark. 1500 entries make 149 match
        // itself and ten longer numbers.
        for (int i = 0; i < 1500; ++i)
            file.write(QStringLiteral("导入站%1|https://i%1.cn/|导入|\r\n").arg(i).toUtf8());
        file.close();
        c.services.fileAnswers.enqueue(file.fileName());
        Choose(w, QStringLiteral("导入数据"));
        c.services.inputAnswers.enqueue(QStringLiteral("导入站149"));
        Choose(w, QStringLiteral("在名称中查找..."));
        QCOMPARE(Names(w).size(), 11); // 149 and 1490–1499
        // A bookmark stored before the import must be found again, so the remade index has to
        // cover the old rows as well as the new.
        c.services.inputAnswers.enqueue(QStringLiteral("腾讯"));
        Choose(w, QStringLiteral("在名称中查找..."));
        QCOMPARE(Names(w), QStringList{"腾讯软件中心"});

        c.services.messageAnswers.enqueue(MessageAnswer::Yes);
        Choose(w, QStringLiteral("清空数据"));
        c.services.inputAnswers.enqueue(QStringLiteral("导入站"));
        Choose(w, QStringLiteral("在名称中查找..."));
        // An index that outlived the clearing could still offer the 1500 imported names.
        QCOMPARE(Names(w), QStringList());
        // Added singly, not in bulk: the index remade after the clearing must also take in
        // ordinary additions. The searched text sits inside the name, not at its start.
        Type(w, QStringLiteral("新导入站"), QStringLiteral("https://n.cn/"), QStringLiteral("新"));
        w.按钮1->click();
        c.services.inputAnswers.enqueue(QStringLiteral("导入站"));
        Choose(w, QStringLiteral("在名称中查找..."));
        QCOMPARE(Names(w), QStringList{"新导入站"});
    }
};

QTEST_MAIN(SearchTest)
#include "SearchTest.moc"
