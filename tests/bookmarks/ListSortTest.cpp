/*
 * Checks the order of the bookmark list on two levels. BookmarkListSort::Order is called directly
 * with rows from a made-up reading, which covers the rules for texts, ties, listed rows, stopping
 * and failure. The last test clicks the headers of a window and follows the order, the selection,
 * the entry fields and the sort mark through clicks, a change of category and an added bookmark.
 */
#include "BookmarkListModel.h"
#include "BookmarkListSort.h"
#include "BookmarkListView.h"
#include "Collection.h"
#include "WindowProbes.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

namespace {

using Rows = QList<QPair<qint64, QString>>;

BookmarkListSort::Reading ReadingOf(const Rows& rows)
{
    // The rows are copied into the function, which may outlive the list passed in. The stop flag
    // is ignored here, so when a stopped order gives nothing, that is the doing of Order and not
    // of the reading.
    return [rows](const std::function<void(qint64, const QString&)>& each, const std::atomic<bool>&) {
        for (const auto& [id, text] : rows)
            each(id, text);
        return true;
    };
}

void ClickHeader(MainWindow& w, int column)
{
    QHeaderView* header = w.网址框->horizontalHeader();
    // Ten pixels into the section keep the press off its edge, where a header takes it for the
    // start of a resize.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
}

QStringList Column(const MainWindow& w, BookmarkListModel::Column column)
{
    QStringList texts;
    for (int row = 0; row < w.Bookmarks().rowCount(); ++row)
        texts.append(w.Bookmarks().Cell(row, column));
    return texts;
}

} // namespace

class ListSortTest : public QObject {
    Q_OBJECT

private slots:
    void ordersAsAChineseReaderExpects_data()
    {
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<QList<qint64>>("listed"); // empty: every row
        QTest::addColumn<QList<qint64>>("ascending");
        QTest::addColumn<QList<qint64>>("descending");

        QTest::newRow("by pinyin") << Rows{{1, "中国"}, {2, "阿里巴巴"}, {3, "北京"}} << QList<qint64>{}
                                   << QList<qint64>{2, 3, 1} << QList<qint64>{1, 3, 2};
        // The digits count as numbers, 1 before 2 before 10, which gives the IDs 3, 2, 1.
        // Comparing character by character would put 站点10 before 站点2.
        QTest::newRow("numbers by value")
            << Rows{{1, "站点10"}, {2, "站点2"}, {3, "站点1"}} << QList<qint64>{} << QList<qint64>{3, 2, 1}
            << QList<qint64>{1, 2, 3};
        QTest::newRow("letters without case")
            << Rows{{1, "banana"}, {2, "Apple"}, {3, "apricot"}} << QList<qint64>{} << QList<qint64>{2, 3, 1}
            << QList<qint64>{1, 3, 2};
        // The empty text comes first ascending and last descending. The three equal texts stay 1,
        // 3, 4 both ways, so descending is not the ascending result reversed, which would be 4, 3,
        // 1, 2.
        QTest::newRow("equal texts keep stored order both ways")
            << Rows{{1, "同"}, {2, ""}, {3, "同"}, {4, "同"}} << QList<qint64>{} << QList<qint64>{2, 1, 3, 4}
            << QList<qint64>{1, 3, 4, 2};
        // Row 3 would come first but is not listed, so it must not appear. The ID 2000000 lies far
        // from the others, so IDs need not be close together.
        QTest::newRow("only the listed rows, wherever they lie")
            << Rows{{1, "c"}, {2, "b"}, {3, "a"}, {2000000, "a0"}} << QList<qint64>{2000000, 1, 2}
            << QList<qint64>{2000000, 2, 1} << QList<qint64>{1, 2, 2000000};
        // ID 2 is listed but never read, as when a bookmark is deleted meanwhile. The result is
        // then shorter than the list asked for.
        QTest::newRow("a listed row the reading no longer gives is left out")
            << Rows{{1, "b"}, {3, "a"}} << QList<qint64>{1, 2, 3} << QList<qint64>{3, 1}
            << QList<qint64>{1, 3};
    }
    void ordersAsAChineseReaderExpects()
    {
        QFETCH(Rows, rows);
        QFETCH(QList<qint64>, listed);
        QFETCH(QList<qint64>, ascending);
        QFETCH(QList<qint64>, descending);
        const std::atomic<bool> stop = false;
        const std::vector<qint64> ids(listed.begin(), listed.end());
        for (const auto& [order, expected] :
             {std::pair{Qt::AscendingOrder, ascending}, std::pair{Qt::DescendingOrder, descending}}) {
            // An empty list of IDs means every row only because the third argument says so. The
            // result is an optional, without a value when the reading was stopped or failed.
            const std::optional<std::vector<qint64>> sorted =
                BookmarkListSort::Order(ReadingOf(rows), ids, listed.isEmpty(), order, stop);
            QVERIFY(sorted);
            QCOMPARE(QList<qint64>(sorted->begin(), sorted->end()), expected);
        }
    }

    void aStoppedOrFailedReadingOrdersNothing()
    {
        std::atomic<bool> stop = true;
        QVERIFY(!BookmarkListSort::Order(ReadingOf({{1, "a"}}), {}, true, Qt::AscendingOrder, stop));
        stop = false;
        const BookmarkListSort::Reading failing = [](const auto&, const auto&) { return false; };
        QVERIFY(!BookmarkListSort::Order(failing, {}, true, Qt::AscendingOrder, stop));
    }

    // A click on a header orders what the list shows by that column, a second turns it round; the
    // selected bookmark stays selected and what the entry fields hold is left alone; another list
    // comes in stored order again, and the header says so.
    void aHeaderClickOrdersTheList()
    {
        Collection c;
        c.Seed(
            {QStringLiteral("工作"), QStringLiteral("生活")},
            {{QStringLiteral("中国银行"), QStringLiteral("https://boc.cn/"), QStringLiteral("工作"), {}, {}},
             {QStringLiteral("阿里云"),
              QStringLiteral("https://aliyun.com/"),
              QStringLiteral("生活"),
              {},
              {}},
             {QStringLiteral("北京大学"),
              QStringLiteral("https://pku.edu.cn/"),
              QStringLiteral("工作"),
              {},
              {}},
             {QStringLiteral("百度"), QStringLiteral("https://baidu.com/"), QStringLiteral("工作"), {}, {}}});
        MainWindow& w = c.Start();
        QCOMPARE(Names(w), (QStringList{"中国银行", "阿里云", "北京大学", "百度"}));
        QCOMPARE(w.网址框->horizontalHeader()->sortIndicatorSection(), -1);

        w.网址框->selectRow(2); // 北京大学
        // Selecting the row filled the entry fields, and this text replaces the name. If sorting
        // loaded the bookmark into the fields again, the typed text would be lost.
        w.网站名框->setText(QStringLiteral("typed"));
        ClickHeader(w, BookmarkListModel::NameColumn);
        QCOMPARE(Names(w), (QStringList{"阿里云", "百度", "北京大学", "中国银行"}));
        QCOMPARE(w.网址框->horizontalHeader()->sortIndicatorSection(), int(BookmarkListModel::NameColumn));
        QCOMPARE(w.CurrentRow(), 2);
        QCOMPARE(w.SelectedRows(), QList<int>{2});
        QCOMPARE(w.网站名框->text(), QStringLiteral("typed"));

        ClickHeader(w, BookmarkListModel::NameColumn);
        QCOMPARE(Names(w), (QStringList{"中国银行", "北京大学", "百度", "阿里云"}));
        QCOMPARE(w.网址框->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
        // 北京大学 stood at row 2 before and after the first click, which proves little. Here it moves
        // to row 1 and is still current, so the selection follows the bookmark and not the row
        // number.
        QCOMPARE(w.CurrentRow(), 1);

        // The name column was descending, but a click on another column starts ascending again.
        ClickHeader(w, BookmarkListModel::AddressColumn);
        QCOMPARE(Column(w, BookmarkListModel::AddressColumn),
                 (QStringList{"https://aliyun.com/", "https://baidu.com/", "https://boc.cn/",
                              "https://pku.edu.cn/"}));

        // A category: only its rows, ordered.
        w.列表框_分类->setCurrentRow(0);
        QCOMPARE(w.网址框->horizontalHeader()->sortIndicatorSection(), -1);
        QCOMPARE(Names(w), (QStringList{"中国银行", "北京大学", "百度"}));
        ClickHeader(w, BookmarkListModel::NameColumn);
        QCOMPARE(Names(w), (QStringList{"百度", "北京大学", "中国银行"}));

        // A bookmark added comes at the end: the list is no longer in order, and the header says so.
        BookmarkRecord added;
        // By pinyin this name would stand before 百度. Coming last shows that the new row is
        // appended and not sorted in.
        added.name = QStringLiteral("阿波罗");
        added.address = QStringLiteral("https://apollo.example.cn/");
        added.category = QStringLiteral("工作");
        QVERIFY(w.AddBookmark(added));
        QCOMPARE(Names(w).last(), QStringLiteral("阿波罗"));
        QCOMPARE(w.网址框->horizontalHeader()->sortIndicatorSection(), -1);
    }
};

QTEST_MAIN(ListSortTest)
#include "ListSortTest.moc"
