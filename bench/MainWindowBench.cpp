#include "BookmarkHtmlFile.h"
#include "BookmarkListModel.h"
#include "BookmarkTransfer.h"
#include "Collection.h"
#include "CollectionCopy.h"
#include "ProgramGlobals.h"
#include "RecordTable.h"
#include "ServerSchema.h"
#include "StorageNames.h"
#include "WindowProbes.h"

#include "BookmarkListView.h"
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <malloc.h>

namespace {

// Serves as a row number too: the categories fill rows 0 to 49 of the category list, so row 50 is
// 显示全部.
constexpr int Categories = 50;

// A figure of /proc/self/status, in kilobytes: VmRSS, RssAnon (the heap), RssFile (mapped files).
long ResidentKilobytes(const QByteArray& field = "VmRSS")
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toLong();
    }
    return 0;
}

// A target of 0: a figure without a goal of its own.
void Report(const char* what, double milliseconds, double target)
{
    if (target <= 0) {
        std::printf("%-42s %9.1f ms\n", what, milliseconds);
        return;
    }
    // A time equal to the target still passes; only a longer one is marked OVER.
    std::printf("%-42s %9.1f ms   (target %g ms)%s\n", what, milliseconds, target,
                milliseconds > target ? "  OVER" : "");
}

// Every list must show every row it holds: a list that leaves rows out says so, and the bench
// ends with status 1.
bool g_rowsLeftOut = false;

void CheckCount(const char* list, qint64 shown, qint64 stored)
{
    std::printf("  %s: %lld of %lld rows in the list%s\n", list, static_cast<long long>(shown),
                static_cast<long long>(stored), shown == stored ? "" : "  ROWS LEFT OUT");
    g_rowsLeftOut = g_rowsLeftOut || shown != stored;
}

qint64 CountWhere(MainWindow& w, const QString& where, const QVariantList& args = {})
{
    const QList<QStringList> rows =
        w.Globals().Database->ReadRows(Tables::Bookmarks, {QStringLiteral("count(*)")}, where, args);
    return rows.isEmpty() ? -1 : rows[0].value(0).toLongLong();
}

// The bookmarks of the bench made as they are needed, so that ten million are never held.
class NumberedLines : public BookmarkLineSource {
public:
    NumberedLines(int count, const QStringList& categories) : m_count(count), m_categories(categories) {}
    bool Next(BookmarkTextFile::Line& line) override
    {
        if (m_next >= m_count)
            return false;
        line = {QStringLiteral("网站名称第%1个").arg(m_next),
                QStringLiteral("https://www.例子%1.中国/登录").arg(m_next),
                m_categories[m_next % m_categories.size()], QStringLiteral("备注%1").arg(m_next)};
        ++m_next;
        return true;
    }
    qint64 Done() const override { return m_next; }
    qint64 Total() const override { return m_count; }

private:
    int m_count;
    const QStringList& m_categories;
    int m_next = 0;
};

// Runs the action, then handles the events pending after it, so that repaints and queued calls the
// action left behind count in its time. Work whose events arrive later is not waited for;
// ReportAllRows covers that for the list.
template <typename Action> double Measure(Action action)
{
    QElapsedTimer timer;
    timer.start();
    action();
    QCoreApplication::processEvents();
    return double(timer.nsecsElapsed()) / 1e6;
}

// A long list shows its first rows while the rest is read beside the window: the time from the
// click until every row is in the list.
qint64 StoredRows(MainWindow& w)
{
    // Asks the database, not the list, which may hold only its first rows so far. An empty result
    // falls through both value(0) calls to 0.
    return w.Globals()
        .Database->ReadRows(Tables::Bookmarks, {QStringLiteral("count(*)")}, {})
        .value(0)
        .value(0)
        .toLongLong();
}

void WaitForAllRows(MainWindow& w, qint64 stored)
{
    // The rows reach the list only while events are handled, so the wait has to keep turning the
    // loop. It gives up after 10 seconds instead of hanging; the row count printed afterwards then
    // shows how many were missing.
    QElapsedTimer waiting;
    waiting.start();
    while (w.Bookmarks().rowCount() < stored && waiting.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

// A long list shows its first rows while the rest is read beside the window: the time from the
// click until every row is in the list.
double ReportAllRows(MainWindow& w, qint64 stored, const QElapsedTimer& sinceClick)
{
    WaitForAllRows(w, stored);
    const double milliseconds = double(sinceClick.nsecsElapsed()) / 1e6;
    std::printf("  all %d rows in the list after %.1f ms\n", w.Bookmarks().rowCount(), milliseconds);
    return milliseconds;
}

// With --lists, after 显示全部 was first shown: a search that finds one row, the next start with
// 显示全部 remembered, a category chosen and qavex ended while 显示全部 is still read; then every
// figure as a row of compare.sh's table, beside its goal.
void ListFigures(Collection& c, MainWindow*& w, int count, double firstRows, double allRows, double resident)
{
    c.services.inputAnswers.enqueue(QStringLiteral("第12345个"));
    const double search = Measure([&] { Choose(*w, QStringLiteral("在名称中查找...")); });
    const qint64 stored = StoredRows(*w);
    c.Stop();
    c.WriteSettings("[记录]\n当前分类=-1\n");
    malloc_trim(0);
    QElapsedTimer sinceStart;
    sinceStart.start();
    const double startFirstRows = Measure([&] {
        w = &c.Start();
        w->show();
        [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(w);
        w->网址框->viewport()->repaint();
    });
    const double startAllRows = ReportAllRows(*w, stored, sinceStart);
    CheckCount("显示全部 at the next start", w->Bookmarks().rowCount(), stored);
    c.Stop();
    w = &c.Start();
    w->show();
    [[maybe_unused]] const bool shown = QTest::qWaitForWindowExposed(w);
    const double choose = Measure([&] { w->列表框_分类->setCurrentRow(0); });
    w->列表框_分类->setCurrentRow(Categories);
    const double quit = Measure([&] { c.Stop(); });
    const auto row = [count](const char* work, const QString& measured, const char* goal) {
        std::printf("| %s, %d | %s | — | — | %s |\n", work, count, qPrintable(measured), goal);
    };
    const auto ms = [](double value) { return QString::number(value, 'f', 1) + QStringLiteral(" ms"); };
    row("显示全部: first rows painted / all rows in the list",
        ms(firstRows) + QStringLiteral(" / ") + ms(allRows), "≤ 100 ms / ≤ 1 s");
    row("start with 显示全部 remembered: first rows / all rows",
        ms(startFirstRows) + QStringLiteral(" / ") + ms(startAllRows), "≤ 100 ms / ≤ 1 s");
    row("a category chosen while 显示全部 is still read", ms(choose), "≤ 100 ms");
    row("quit just after a start with 显示全部", ms(quit), "≤ 500 ms");
    row("resident memory with 显示全部 shown", QString::number(resident, 'f', 0) + QStringLiteral(" MB"),
        "≤ 200 MB");
    row("first search of the collection, one match", ms(search), "≤ 10 ms");
}

} // namespace

// bench_main_window [BOOKMARKS] [--server]: a collection of BOOKMARKS (100,000) in 50 categories,
// in the local file or, with --server, on the PostgreSQL server the PG* variables name (run it
// through tests/support/with_postgres.sh for a throw-away one).
int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QStringList arguments = QApplication::arguments().mid(1);
    const bool onServer = arguments.removeAll(QStringLiteral("--server")) > 0;
    const bool listsOnly = arguments.removeAll(QStringLiteral("--lists")) > 0;
    const int count = arguments.isEmpty() ? 100000 : arguments[0].toInt();
    if (count < 4000) {
        std::fprintf(stderr, "usage: bench_main_window [BOOKMARKS, at least 4000] [--server] [--lists]\n");
        return 2;
    }
    const int perCategory = count / Categories;
    Collection c;
    QStringList categories;
    for (int i = 0; i < Categories; ++i)
        categories.append(QStringLiteral("分类%1号").arg(i));
    c.Seed(categories, {});
    {
        // Through the import's own writer, as `qavex --import` stores them.
        RecordTable records;
        NumberedLines lines(count, categories);
        if (!records.Open(c.Path(QStringLiteral("qavex.mdb"))) ||
            !BookmarkTransfer::Store(records, lines, {}, false).stored) {
            std::fprintf(stderr, "cannot make the collection: %s\n", qPrintable(records.LastError()));
            return 1;
        }
    }
    c.WriteSettings("[记录]\n当前分类=0\n");
    if (onServer) {
        ServerAddress server;
        server.host = qEnvironmentVariable("PGHOST");
        server.port = qEnvironmentVariableIntValue("PGPORT");
        server.user = qEnvironmentVariable("PGUSER");
        server.database = qEnvironmentVariable("PGDATABASE");
        RecordTable local;
        RecordTable remote;
        if (!local.Open(c.Path(QStringLiteral("qavex.mdb"))) || !remote.OpenServer(server) ||
            (ServerSchema::Exists(remote) && !ServerSchema::IsEmpty(remote) &&
             (!remote.DeleteAll(Tables::Bookmarks) || !remote.DeleteAll(Tables::Categories)))) {
            std::fprintf(stderr, "no server: %s\n", qPrintable(remote.LastError()));
            return 1;
        }
        const auto made = [&](RecordTable& records) {
            return ServerSchema::Exists(records) || ServerSchema::CreateTables(records);
        };
        if (!CopyCollection(local, remote, {}, made).ok) {
            std::fprintf(stderr, "cannot copy up: %s\n", qPrintable(remote.LastError()));
            return 1;
        }
        remote.RunSchemaStatement(QStringLiteral("vacuum analyze"));
        c.WriteSettings(
            QStringLiteral("[记录]\n当前分类=0\n[数据库]\n位置=PostgreSQL 服务器\n主机=%1\n端口=%2\n"
                           "数据库名=%3\n用户名=%4\n")
                .arg(server.host, QString::number(server.port), server.database, server.user)
                .toUtf8());
        std::printf("on the server %s\n", qPrintable(server.Label()));
    }
    // What building the collection left on the heap is not the window's; it goes back first.
    malloc_trim(0);
    std::printf("%d bookmarks in %d categories, database %.1f MB\n", count, Categories,
                QFileInfo(c.Path(QStringLiteral("qavex.mdb"))).size() / 1048576.0);

    MainWindow* w = nullptr;
    Report("start, MainWindow shown", Measure([&] {
               w = &c.Start();
               w->show();
               [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(w);
           }),
           500);
    qint64 stored = StoredRows(*w);
    QElapsedTimer sinceClick;
    sinceClick.start();
    // Up to the paint only: what comes after is the rest of the list arriving.
    w->列表框_分类->setCurrentRow(Categories);
    w->网址框->viewport()->repaint();
    const double firstRows = double(sinceClick.nsecsElapsed()) / 1e6;
    Report("switch to 显示全部, first rows painted", firstRows, 100);
    const double allRows = ReportAllRows(*w, stored, sinceClick);
    CheckCount("显示全部", w->Bookmarks().rowCount(), stored);
    Report("scroll to the end", Measure([&] { w->网址框->scrollToBottom(); }), 50);
    const double resident = ResidentKilobytes() / 1024.0;
    std::printf("%-42s %9.1f MB   (target 150 MB; heap %.1f MB, mapped files %.1f MB)\n",
                "resident memory, all rows shown", resident, ResidentKilobytes("RssAnon") / 1024.0,
                ResidentKilobytes("RssFile") / 1024.0);
    if (listsOnly) {
        ListFigures(c, w, count, firstRows, allRows, resident);
        return g_rowsLeftOut ? 1 : 0;
    }
    // A header's click: every row read aside and ordered by pinyin, with progress.
    Report("order 显示全部 by name (header click)",
           Measure([&] { w->网址框->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder); }), 0);
    std::printf("  first row %s, resident memory %.1f MB\n",
                qPrintable(w->Bookmarks().Cell(0, BookmarkListModel::NameColumn)),
                ResidentKilobytes() / 1024.0);
    w->列表框_分类->setCurrentRow(0);
    std::printf("switching between two %d-row categories\n", perCategory);
    Report("switch between two categories", Measure([&] { w->列表框_分类->setCurrentRow(1); }), 10);
    Report("  and back", Measure([&] { w->列表框_分类->setCurrentRow(0); }), 10);
    WaitForAllRows(*w, CountWhere(*w, QStringLiteral("分类 = ?"), {categories[0]}));
    CheckCount("a category", w->Bookmarks().rowCount(),
               CountWhere(*w, QStringLiteral("分类 = ?"), {categories[0]}));
    w->列表框_分类->setCurrentRow(Categories);
    WaitForAllRows(*w, StoredRows(*w));
    Report("add one bookmark", Measure([&] {
               w->网站名框->setText(QStringLiteral("新网站"));
               w->地址框->setText(QStringLiteral("https://新网站.中国/"));
               w->类型框->setCurrentText(QStringLiteral("分类3号"));
               w->按钮1->click();
           }),
           50);
    QItemSelection selection;
    for (int row = 0; row < 2000; row += 2)
        selection.select(w->Bookmarks().index(row, 0), w->Bookmarks().index(row, 0));
    w->网址框->selectionModel()->select(selection, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    w->网址框->selectionModel()->setCurrentIndex(w->Bookmarks().index(0, 0), QItemSelectionModel::NoUpdate);
    c.services.messageAnswers.enqueue(MessageAnswer::Yes);
    Report("delete 1,000 selected rows", Measure([&] { Choose(*w, QStringLiteral("删除网址")); }), 300);
    std::printf("rows left: %d\n", w->Bookmarks().rowCount());

    QTemporaryDir files;
    const QString exported = files.filePath(QStringLiteral("bookmarks.txt"));
    c.services.fileAnswers.enqueue(exported);
    Report("export all bookmarks", Measure([&] { Choose(*w, QStringLiteral("导出数据")); }), 300);
    // The collection holds its search index from its making: the first search waits for no build.
    c.services.inputAnswers.enqueue(QStringLiteral("第12"));
    Report("first search by name", Measure([&] { Choose(*w, QStringLiteral("在名称中查找...")); }), 100);
    WaitForAllRows(*w, CountWhere(*w, QStringLiteral("名称 like '%第12%'")));
    CheckCount("a search result", w->Bookmarks().rowCount(),
               CountWhere(*w, QStringLiteral("名称 like '%第12%'")));
    const auto search = [&](const char* what, const QString& item, const QString& text, double target) {
        c.services.inputAnswers.enqueue(text);
        Report(what, Measure([&] { Choose(*w, item); }), target);
        std::printf("  \"%s\": %d found\n", qPrintable(text), w->Bookmarks().rowCount());
    };
    search("search by name", QStringLiteral("在名称中查找..."), QStringLiteral("第12345个"), 30);
    search("search by name, many found", QStringLiteral("在名称中查找..."), QStringLiteral("第12"), 100);
    search("search by address", QStringLiteral("在地址中查找..."), QStringLiteral("例子54321."), 30);
    search("search by two characters (scan)", QStringLiteral("在名称中查找..."), QStringLiteral("99"), 300);

    c.services.messageAnswers.enqueue(MessageAnswer::Yes);
    Choose(*w, QStringLiteral("清空数据"));
    c.services.fileAnswers.enqueue(exported);
    Report("import the exported file, 显示全部 on show",
           Measure([&] { Choose(*w, QStringLiteral("导入数据")); }), 1500);
    WaitForAllRows(*w, StoredRows(*w));
    CheckCount("显示全部 after the import", w->Bookmarks().rowCount(), StoredRows(*w));

    // The same collection as bookmark HTML, out and back in.
    const QString html = files.filePath(QStringLiteral("bookmarks.html"));
    c.services.fileAnswers.enqueue(html);
    Report("export all bookmarks as bookmark HTML", Measure([&] { Choose(*w, QStringLiteral("导出数据")); }),
           1500);
    QFile htmlFile(html);
    const QByteArray htmlBytes = htmlFile.open(QIODevice::ReadOnly) ? htmlFile.readAll() : QByteArray();
    int parsed = 0;
    Report("  of which reading the HTML",
           Measure([&] { parsed = int(BookmarkHtmlFile::Parse(htmlBytes).lines.size()); }), 1500);
    std::printf("  %d links, %.1f MB\n", parsed, htmlBytes.size() / 1048576.0);
    c.services.messageAnswers.enqueue(MessageAnswer::Yes);
    Choose(*w, QStringLiteral("清空数据"));
    c.services.fileAnswers.enqueue(html);
    Report("import that bookmark HTML, emptied collection",
           Measure([&] { Choose(*w, QStringLiteral("导入数据")); }), 1500);
    std::printf("  %d rows shown\n", w->Bookmarks().rowCount());

    // The next start with "显示全部" remembered shows the first rows of them all.
    stored = StoredRows(*w);
    c.Stop();
    c.WriteSettings("[记录]\n当前分类=-1\n");
    malloc_trim(0);
    sinceClick.start();
    Report("start with 显示全部 remembered, first rows painted", Measure([&] {
               w = &c.Start();
               w->show();
               [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(w);
               w->网址框->viewport()->repaint();
           }),
           500);
    ReportAllRows(*w, stored, sinceClick);
    CheckCount("显示全部 at the next start", w->Bookmarks().rowCount(), stored);
    Report("scroll to the middle", Measure([&] {
               w->网址框->scrollTo(w->Bookmarks().index(w->Bookmarks().rowCount() / 2, 0));
               w->网址框->viewport()->repaint();
           }),
           50);

    // A reading of them all still going is given up, not waited for, when another list is
    // chosen or qavex ends.
    c.Stop();
    w = &c.Start();
    w->show();
    [[maybe_unused]] const bool shown = QTest::qWaitForWindowExposed(w);
    Report("choose a category while the rest is read", Measure([&] { w->列表框_分类->setCurrentRow(0); }),
           100);
    w->列表框_分类->setCurrentRow(Categories);
    Report("quit while the rest is read", Measure([&] { c.Stop(); }), 500);
    return g_rowsLeftOut ? 1 : 0;
}
