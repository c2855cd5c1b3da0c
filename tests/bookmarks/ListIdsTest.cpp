#include "ListIds.h"

#include <QRandomGenerator>
#include <QTest>

#include <vector>

// The list's IDs in blocks read back as the plain list they stand for, through every change the
// bookmark list makes: runs broken in the middle, IDs far apart, ranges across blocks.
class ListIdsTest : public QObject {
    Q_OBJECT

    static bool Same(const ListIds& ids, const std::vector<qint64>& plain)
    {
        if (ids.Size() != plain.size())
            return false;
        for (size_t row = 0; row < plain.size(); ++row)
            if (ids.At(row) != plain[row])
                return false;
        // Read backwards too: the block of the row before is looked for, not assumed.
        for (size_t row = plain.size(); row-- > 0;)
            if (ids.At(row) != plain[row])
                return false;
        return true;
    }

private slots:
    void changesReadBackAsThePlainList_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("stride");
        QTest::addColumn<qint64>("first");
        QTest::newRow("a run (显示全部)") << 5000 << 1 << qint64(1);
        QTest::newRow("every 50th (a category)") << 5000 << 50 << qint64(20000001);
        QTest::newRow("IDs beyond four thousand million apart") << 3000 << 1 << qint64(9000000000);
    }

    void changesReadBackAsThePlainList()
    {
        QFETCH(int, rows);
        QFETCH(int, stride);
        QFETCH(qint64, first);
        QRandomGenerator random(uint(rows + stride));
        std::vector<qint64> plain;
        for (int i = 0; i < rows; ++i)
            plain.push_back(first + qint64(i) * stride);
        ListIds ids(plain);
        QVERIFY(Same(ids, plain));
        for (int step = 0; step < 300; ++step) {
            const int what = random.bounded(5);
            if (what == 0 && !plain.empty()) {
                // A range out of anywhere, across blocks at times.
                const size_t from = random.bounded(quint32(plain.size()));
                const size_t to = std::min(plain.size(), from + 1 + random.bounded(3000u));
                plain.erase(plain.begin() + std::ptrdiff_t(from), plain.begin() + std::ptrdiff_t(to));
                ids.Erase(from, to);
            } else if (what == 1 && !plain.empty()) {
                // A row now showing another bookmark: near, below the block's lowest, or far off.
                const size_t row = random.bounded(quint32(plain.size()));
                const qint64 choices[] = {plain[row] + 1, first - 5, qint64(1) << 40};
                plain[row] = choices[random.bounded(3)];
                ids.Set(row, plain[row]);
            } else if (what == 2) {
                const qint64 id = plain.empty() ? 1 : plain.back() + random.bounded(1, 3);
                plain.push_back(id);
                ids.PushBack(id);
            } else if (what == 3) {
                std::vector<qint64> more;
                const qint64 from = plain.empty() ? 7 : plain.back() + 1;
                for (int i = 0; i < random.bounded(1, 2500); ++i)
                    more.push_back(from + (i % 7 == 0 ? i * 3 : i));
                plain.insert(plain.end(), more.begin(), more.end());
                ids.Append(more);
            } else if (plain.size() > 1) {
                const size_t row = random.bounded(quint32(plain.size()));
                plain.erase(plain.begin() + std::ptrdiff_t(row));
                ids.Erase(row, row + 1);
            }
            QVERIFY2(Same(ids, plain), qPrintable(QStringLiteral("after step %1 (%2)").arg(step).arg(what)));
        }
        ids.Clear();
        QVERIFY(ids.Empty());
        ids.PushBack(3);
        QCOMPARE(ids.At(0), qint64(3));
    }
};

QTEST_GUILESS_MAIN(ListIdsTest)
#include "ListIdsTest.moc"
