// The logins of a site among COUNT (1,000,000) bookmarks, found by the indexed site column (goal
// 5 ms); what keeping the column costs an import; and the one-time giving of sites to an older
// collection of that size, beside the window, after it is opened.
#include "BookmarkCollection.h"
#include "DatabaseFile.h"
#include "IniFile.h"
#include "RecordTable.h"
#include "SiteColumn.h"
#include "StorageNames.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace {

// Ten bookmarks a site, each with an account.
constexpr int RowsPerSite = 10;

QString Address(int row)
{
    return QStringLiteral("https://s%1.site%2.com.cn/login").arg(row % RowsPerSite).arg(row / RowsPerSite);
}

bool Import(RecordTable& records, int count)
{
    if (!records.BeginTransaction())
        return false;
    const auto writer = records.Writer(
        Tables::Bookmarks, {Columns::Name, Columns::Address, Columns::Category, Columns::Account});
    if (!writer)
        return false;
    for (int i = 0; i < count; ++i) {
        const QString row[] = {QStringLiteral("网站%1").arg(i), Address(i),
                               QStringLiteral("分类%1").arg(i % 50), QStringLiteral("user%1").arg(i)};
        if (writer->Add(row, true) != RowWriter::Added)
            return false;
    }
    return writer->Finish() && records.Commit();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QTemporaryDir dir;
    const IniFile settings(dir.filePath(QStringLiteral("qavex.ini")));
    RecordTable records;
    if (PrepareDatabase(records, dir.path(), settings) != DatabaseState::Created)
        return 1;
    QElapsedTimer timer;
    timer.start();
    if (!Import(records, count))
        return 2;
    std::printf("import %d rows through the writer, sites kept: %lld ms\n", count,
                static_cast<long long>(timer.elapsed()));

    BookmarkCollection collection(records);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> anyRow(0, count - 1);
    std::vector<double> times;
    for (int i = 0; i < 1000; ++i) {
        const QString page = QStringLiteral("https://www.site%1.com.cn/").arg(anyRow(random) / RowsPerSite);
        QElapsedTimer one;
        one.start();
        const qsizetype found = collection.LoginsOfSite(page).size();
        times.push_back(double(one.nsecsElapsed()) / 1e6);
        if (found != RowsPerSite)
            return 3;
    }
    std::sort(times.begin(), times.end());
    std::printf(
        "logins of a site among %d bookmarks (%d each): median %.3f ms, at most %.3f ms (goal 5 ms)\n", count,
        RowsPerSite, times[times.size() / 2], times.back());

    // As an older qavex (or another program) leaves them: no site. The first opening gives them.
    if (!records.RunSchemaStatement(QStringLiteral("update 网址 set 站点=null")))
        return 4;
    records.Close();
    timer.restart();
    if (PrepareDatabase(records, dir.path(), settings) != DatabaseState::Opened)
        return 5;
    std::printf("opening an older collection of %d bookmarks: %lld ms\n", count,
                static_cast<long long>(timer.elapsed()));
    timer.restart();
    const std::atomic<bool> goOn(false);
    if (!SiteColumn::FillMissingAside(records.Path(), std::nullopt, goOn))
        return 7;
    std::printf("its sites given beside the window: %lld ms\n", static_cast<long long>(timer.elapsed()));
    return collection.LoginsOfSite(Address(0)).size() == RowsPerSite ? 0 : 6;
}
