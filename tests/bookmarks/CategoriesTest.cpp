/*
 * Drives the category commands of the main window against a seeded collection: renaming, merging,
 * deleting, moving bookmarks and bookmarking the browser's page. Start fills the database and
 * settings before it opens the window. A test then queues the answers the scripted services will
 * give, because a command asks while it runs, and only afterwards triggers the menu item or
 * button. The outcome is compared in three places: the lists on show, the messages recorded by the
 * services, and the rows read back by SQL.
 */
#include "BookmarkListModel.h"
#include "ChangeCategoryDialog.h"
#include "Collection.h"
#include "RecordTable.h"
#include "StorageNames.h"
#include "WindowProbes.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

class CategoriesTest : public QObject {
    Q_OBJECT

private:
    // 软件下载: 默认; 工作: 邮箱, 日报.
    static MainWindow& Start(Collection& c, const QByteArray& settings = {})
    {
        // The seed and the settings are in place before the window opens, because the remembered
        // category is applied at start. The count of 2 for 工作 and 3 for everything, used
        // throughout the tests, comes from these rows.
        c.Seed(
            {QStringLiteral("软件下载"), QStringLiteral("工作")},
            {{QStringLiteral("默认"), QStringLiteral("https://d.cn/"), QStringLiteral("软件下载"), {}, {}},
             {QStringLiteral("邮箱"), QStringLiteral("https://mail.cn/"), QStringLiteral("工作"), {}, {}},
             {QStringLiteral("日报"), QStringLiteral("https://daily.cn/"), QStringLiteral("工作"), {}, {}}});
        // With the default empty settings the window opens on 显示全部 and lists all three bookmarks.
        // The value 当前分类=1 counts from zero, so it selects 工作 and lists 邮箱 and 日报.
        c.WriteSettings(settings);
        return c.Start();
    }

private slots:
    void renameCategory()
    {
        Collection c;
        MainWindow& w = Start(c, "[记录]\n当前分类=1\n");
        // The apostrophe would end an SQL text if the name were pasted into a statement unescaped,
        // so this name also covers quoting. The query below doubles it for the same reason.
        c.services.inputAnswers.enqueue(QStringLiteral("办'公"));
        ChooseCategoryItem(w, QStringLiteral("重命名"));
        QCOMPARE(c.services.inputPrompts, QStringList{"输入新分类名称："});
        QCOMPARE(CategoryEntries(w), (QStringList{"软件下载", "办'公", "显示全部"}));
        QCOMPARE(w.Bookmarks().Cell(0, BookmarkListModel::CategoryColumn), QStringLiteral("办'公"));
        // A bookmark holds its category as text, so a rename has to rewrite the rows of 网址 as well
        // as the entry in 分类. Both bookmarks of 工作 must follow, hence 2.
        QCOMPARE(c.Select(QStringLiteral("select count(*) from 网址 where 分类='办''公'")), QStringList{"2"});
        QCOMPARE(c.Select(QStringLiteral("select 分类名 from 分类")), (QStringList{"软件下载", "办'公"}));
    }

    // Asked first, 否 the default; merged only on 是.
    void renameOntoAnotherCategoryMergesThem()
    {
        Collection c;
        MainWindow& w = Start(c, "[记录]\n当前分类=1\n");
        c.services.inputAnswers.enqueue(QStringLiteral("软件下载"));
        // The first round refuses the merge. Both categories and the two bookmarks of 工作 must then
        // be exactly as before, which the second round relies on.
        c.services.messageAnswers.enqueue(MessageAnswer::No);
        ChooseCategoryItem(w, QStringLiteral("重命名"));
        QCOMPARE(c.services.messages.size(), 1);
        QCOMPARE(c.services.messages[0].text,
                 QStringLiteral("已经有名为“软件下载”的分类。要把“工作”中的网址并入“软件下载”吗？"));
        QVERIFY(c.services.messages[0].secondIsDefault);
        QCOMPARE(CategoryEntries(w), (QStringList{"软件下载", "工作", "显示全部"}));
        QCOMPARE(c.Select(QStringLiteral("select count(*) from 网址 where 分类='工作'")), QStringList{"2"});

        // Each prompt takes its answer from the queue, so the second round has to queue the name
        // and the reply again.
        c.services.inputAnswers.enqueue(QStringLiteral("软件下载"));
        c.services.messageAnswers.enqueue(MessageAnswer::Yes);
        ChooseCategoryItem(w, QStringLiteral("重命名"));
        QCOMPARE(CategoryEntries(w), (QStringList{"软件下载", "显示全部"}));
        QCOMPARE(TypeEntries(w), QStringList{"软件下载"});
        // The selection moves to the category merged into, at row 0, and its list now holds its
        // own bookmark followed by the two that came from 工作.
        QCOMPARE(w.SelectedCategoryRow(), 0);
        QCOMPARE(Names(w), (QStringList{"默认", "邮箱", "日报"}));
        QCOMPARE(c.Select(QStringLiteral("select 分类名 from 分类")), QStringList{"软件下载"});
        QCOMPARE(c.Select(QStringLiteral("select count(*) from 网址 where 分类='软件下载'")),
                 QStringList{"3"});
    }

    void renameAndDeleteLeaveShowAllAlone_data()
    {
        QTest::addColumn<QString>("item");
        QTest::newRow("rename") << "重命名";
        QTest::newRow("delete") << "删除";
    }

    void renameAndDeleteLeaveShowAllAlone()
    {
        QFETCH(QString, item);
        Collection c;
        MainWindow& w = Start(c);
        // Answers are queued although no question is expected: if one were asked, it would be
        // answered and the change carried out, so the comparisons of the entries and the row count
        // would fail too.
        c.services.inputAnswers.enqueue(QStringLiteral("x"));
        c.services.messageAnswers.enqueue(MessageAnswer::Yes);
        ChooseCategoryItem(w, item);
        QVERIFY(c.services.messages.isEmpty());
        QVERIFY(c.services.inputPrompts.isEmpty());
        QCOMPARE(CategoryEntries(w), (QStringList{"软件下载", "工作", "显示全部"}));
        QCOMPARE(w.Bookmarks().rowCount(), 3);
    }

    void blankCategoryNamesAreRefused()
    {
        Collection c;
        MainWindow& w = Start(c, "[记录]\n当前分类=1\n");
        // Names made of spaces alone are tried on two paths, three spaces in the rename prompt and
        // two in the type field of a new bookmark. Each path has to refuse by itself, which makes
        // two messages with one text.
        c.services.inputAnswers.enqueue(QStringLiteral("   "));
        ChooseCategoryItem(w, QStringLiteral("重命名"));
        w.网站名框->setText(QStringLiteral("新站"));
        w.地址框->setText(QStringLiteral("https://new.cn/"));
        w.类型框->setCurrentText(QStringLiteral("  "));
        w.按钮1->click();
        QCOMPARE(c.services.messages.size(), 2);
        for (const auto& message : c.services.messages)
            QCOMPARE(message.text, QStringLiteral("分类名称不能只有空格"));
        QCOMPARE(CategoryEntries(w), (QStringList{"软件下载", "工作", "显示全部"}));
        QCOMPARE(c.Select(QStringLiteral("select count(*) from 网址")), QStringList{"3"});
    }

    void renameAndDeleteNeedASelection_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("message");
        QTest::newRow("rename") << "重命名"
                                << "请选择要重命名的分类";
        QTest::newRow("delete") << "删除"
                                << "请选择要删除的分类";
    }

    void renameAndDeleteNeedASelection()
    {
        QFETCH(QString, item);
        QFETCH(QString, message);
        Collection c;
        // Entry 7 lies beyond the three entries, so the window starts with no category selected.
        // That is the only state in which these two messages are due; on 显示全部 the commands do
        // nothing at all.
        MainWindow& w = Start(c, "[记录]\n当前分类=7\n");
        ChooseCategoryItem(w, item);
        QCOMPARE(c.services.messages.size(), 1);
        QCOMPARE(c.services.messages[0].text, message);
        QCOMPARE(c.services.messages[0].icon, 0);
    }

    // No copy, no deletion: a backup that cannot be written leaves the category and says so.
    void deleteCategoryWithoutItsCopyDeletesNothing()
    {
        Collection c;
        MainWindow& w = Start(c, "[记录]\n当前分类=1\n");
        // A directory with something in it takes the backup's name. A file cannot replace a
        // directory that is not empty, so the copy fails whatever rights the test runs with.
        QVERIFY(QDir().mkpath(c.Path(QStringLiteral("qavex.mdb.bak/in the way"))));
        c.services.messageAnswers.enqueue(MessageAnswer::Yes);
        ChooseCategoryItem(w, QStringLiteral("删除"));
        // The first message is the question answered with 是, the second the report of the failed
        // copy. The copy is therefore tried after the consent and before anything is deleted.
        QCOMPARE(c.services.messages.size(), 2);
        QCOMPARE(c.services.messages[1].text,
                 QStringLiteral("无法备份数据库（%1），分类未删除")
                     .arg(QDir::toNativeSeparators(c.Path(QStringLiteral("qavex.mdb.bak")))));
        QCOMPARE(CategoryEntries(w), (QStringList{"软件下载", "工作", "显示全部"}));
        QCOMPARE(Names(w), (QStringList{"邮箱", "日报"}));
        QCOMPARE(c.Select(QStringLiteral("select count(*) from 网址")), QStringList{"3"});
    }

    void deleteCategoryDeletesItsBookmarks()
    {
        Collection c;
        MainWindow& w = Start(c, "[记录]\n当前分类=1\n");
        c.services.messageAnswers.enqueue(MessageAnswer::Yes);
        ChooseCategoryItem(w, QStringLiteral("删除"));
        QCOMPARE(
            c.services.messages[0].text,
            QStringLiteral(
                "确定删除此分类吗？\n此分类中的 2 个网址将一起删除。删除前的收藏会保存在 %1，需要时可以从"
                "那里找回。")
                .arg(QDir::toNativeSeparators(c.Path(QStringLiteral("qavex.mdb.bak")))));
        QCOMPARE(c.services.messages[0].icon, MessageStyle::QuestionIcon);
        QCOMPARE(c.services.messages[0].title, QStringLiteral("询问："));
        QVERIFY(c.services.messages[0].secondIsDefault);
        QCOMPARE(CategoryEntries(w), (QStringList{"软件下载", "显示全部"}));
        // The next entry is chosen in its place (here 显示全部): the list is never an empty one
        // that looks like an empty collection.
        QCOMPARE(w.SelectedCategoryRow(), 1);
        QCOMPARE(Names(w), QStringList{"默认"});
        // Adding a bookmark registers the category typed for it, so a deleted name left in this
        // field would bring the category back with the next bookmark.
        QVERIFY(w.类型框->currentText() != QStringLiteral("工作"));
        QCOMPARE(c.Select(QStringLiteral("select 名称 from 网址")), QStringList{"默认"});
        QCOMPARE(c.Select(QStringLiteral("select 分类名 from 分类")), QStringList{"软件下载"});
        // What went is in the copy made before.
        RecordTable copy;
        // The copy opens as a collection of its own. Its three rows show that it was taken before
        // the two bookmarks of 工作 were deleted; a copy made afterwards would hold one.
        QVERIFY(copy.Open(c.Path(QStringLiteral("qavex.mdb.bak"))));
        QCOMPARE(copy.ReadRows(Tables::Bookmarks, {Columns::Id}, {}).size(), 3);
    }

    void moveSkipsRowsAlreadyThere()
    {
        Collection c;
        MainWindow& w = Start(c);
        // Set by an earlier bookmarking from the browser: every opening sets the mode anew.
        c.Globals().BookmarkFromBrowser = true;
        SelectRows(w, {0, 1, 2});
        QString caption;
        // The handler is set up before the command is chosen, because the modal dialog holds up
        // Choose until it is closed.
        WhenModalOf("ChangeCategoryDialog", [&](QWidget* modal) {
            auto* dialog = qobject_cast<ChangeCategoryDialog*>(modal);
            // The texts are copied out and compared later: a failing QCOMPARE returns from the
            // function it stands in, which here would be the lambda and not the test.
            caption = dialog->windowTitle() + dialog->标签1->text();
            dialog->组合框_类型->setCurrentText(QStringLiteral("软件下载"));
            dialog->按钮1->click();
        });
        Choose(w, QStringLiteral("修改分类"));
        QCOMPARE(caption, QStringLiteral("修改分类选择新分类："));
        // 默认 is in 软件下载 already and stays listed. 邮箱 and 日报 are moved and leave the list even
        // though 显示全部 is selected, while the database still holds all three.
        QCOMPARE(Names(w), QStringList{"默认"});
        QCOMPARE(c.Select(QStringLiteral("select count(*) from 网址 where 分类='软件下载'")),
                 QStringList{"3"});
    }

    // A bookmark deleted elsewhere while listed here is said gone, and leaves the list.
    void moveOfABookmarkDeletedElsewhereSaysSo()
    {
        Collection c;
        MainWindow& w = Start(c);
        SelectRows(w, {0, 1});
        const QStringList before = Names(w);
        // The row is deleted by SQL behind the window's back, so the list goes on showing a
        // bookmark that is no longer stored.
        c.Execute(QStringLiteral("delete from 网址 where 名称='%1'").arg(before[0]));
        WhenModalOf("ChangeCategoryDialog", [&](QWidget* modal) {
            auto* dialog = qobject_cast<ChangeCategoryDialog*>(modal);
            dialog->组合框_类型->setCurrentText(QStringLiteral("别处"));
            dialog->按钮1->click();
        });
        Choose(w, QStringLiteral("修改分类"));
        QCOMPARE(c.services.messages.size(), 1);
        QCOMPARE(c.services.messages[0].text, QStringLiteral("此网址已被删除"));
        // Of the three names the first was gone and the second has been moved, so both leave the
        // list and only the third remains. The missing bookmark does not stop the move of the
        // other.
        QCOMPARE(Names(w), before.mid(2));
        QCOMPARE(c.Select(QStringLiteral("select 名称 from 网址 where 分类='别处'")).contains(before[1]),
                 true);
    }

    void moveToATypedNameDoesNotRegisterIt()
    {
        Collection c;
        MainWindow& w = Start(c, "[记录]\n当前分类=1\n");
        SelectRows(w, {1});
        // The dialog acts on the rows selected in the window, so 日报 is selected first. The empty
        // second argument gives it no browser page to ask for an address or title.
        ChangeCategoryDialog dialog(w, {}, &w);
        // As tall as its controls with a margin like the one above them: no empty band below.
        const int lowest =
            std::max({dialog.标签1->geometry().bottom(), dialog.组合框_类型->geometry().bottom(),
                      dialog.按钮1->geometry().bottom()});
        QVERIFY(dialog.height() > lowest);
        QVERIFY2(dialog.height() - lowest <= 2 * dialog.按钮1->y(),
                 qPrintable(QString::number(dialog.height())));
        // Only the two real categories are offered. 显示全部 is an entry of the window's list, not a
        // category a bookmark can be moved to.
        QCOMPARE(dialog.组合框_类型->count(), 2);
        QCOMPARE(dialog.组合框_类型->currentText(), QStringLiteral("软件下载"));
        dialog.组合框_类型->setCurrentText(QString());
        dialog.按钮1->click();
        // Rejected is also the result of a dialog nobody has answered, so this shows that an empty
        // name did not accept it. The same dialog then takes a proper name.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        dialog.组合框_类型->setCurrentText(QStringLiteral("新名"));
        dialog.按钮1->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(Names(w), QStringList{"邮箱"});
        // The moved bookmark holds 新名 in its row, but the name gets no entry in the list.
        // Bookmarking the browser's page differs: there the new category is listed.
        QCOMPARE(CategoryEntries(w), (QStringList{"软件下载", "工作", "显示全部"}));
        QCOMPARE(c.Select(QStringLiteral("select 名称 from 网址 where 分类='新名'")), QStringList{"日报"});
    }

    void moveNeedsACurrentRow()
    {
        Collection c;
        MainWindow& w = Start(c);
        Choose(w, QStringLiteral("修改分类"));
        QCOMPARE(c.services.messages.size(), 1);
        QCOMPARE(c.services.messages[0].text, QStringLiteral("请选择修改分类的记录！"));
    }

    void bookmarkTheBrowserPage_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("message");
        QTest::newRow("new address") << "https://page.cn/" << QStringList{"默认", "邮箱", "日报", "页面标题"}
                                     << "";
        // A stored address adds no row and is reported, yet the dialog still ends as accepted, as
        // it does for a new address.
        QTest::newRow("address already stored")
            << "https://mail.cn/" << QStringList{"默认", "邮箱", "日报"} << "此网址已经收藏过";
    }

    void bookmarkTheBrowserPage()
    {
        QFETCH(QString, address);
        QFETCH(QStringList, names);
        QFETCH(QString, message);
        Collection c;
        MainWindow& w = Start(c);
        c.Globals().BookmarkFromBrowser = true;
        // The two functions supply the page's address and title. The title becomes the bookmark's
        // name, so 页面标题 is the last name expected for a new address.
        ChangeCategoryDialog dialog(w, {[&] { return address; }, [] { return QStringLiteral("页面标题"); }},
                                    &w);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("选择分类："));
        QCOMPARE(dialog.标签1->text(), QStringLiteral("选择分类："));
        dialog.组合框_类型->setCurrentText(QStringLiteral("收藏"));
        dialog.按钮1->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(Names(w), names);
        if (message.isEmpty()) {
            QVERIFY(c.services.messages.isEmpty());
            QCOMPARE(CategoryEntries(w), (QStringList{"软件下载", "工作", "收藏", "显示全部"}));
        } else {
            QCOMPARE(c.services.messages.size(), 1);
            QCOMPARE(c.services.messages[0].text, message);
            QCOMPARE(c.services.messages[0].icon, 0);
            QCOMPARE(c.services.messages[0].title, QString());
        }
    }
};

// The tests use widgets, so this main function creates a QApplication. The moc output has to be
// included because the Q_OBJECT class is defined in a .cpp.
QTEST_MAIN(CategoriesTest)
#include "CategoriesTest.moc"
