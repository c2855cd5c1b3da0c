/*
 * Measures how long opening a bookmark and logging in takes, against a loopback server that keeps
 * the requests and their times. The one seeded bookmark is opened once with the engine's start,
 * then ten times until its login's submission arrives, and ten more times on a page whose form
 * appears late. A row has to be selected before the opener is called, and the waits turn the event
 * loop so that the window's work goes on meanwhile.
 */
#include "BookmarkOpener.h"
#include "BrowserWindow.h"
#include "Collection.h"
#include "LoopbackServer.h"
#include "WebFixture.h"
#include "WindowProbes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>

int main(int argc, char* argv[])
{
    // Unbuffered, so a result shows at once even when the output goes to a pipe.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    WebFixture::PrepareEngine();
    QApplication app(argc, argv);
    LoopbackServer server(QStringLiteral(QAVEX_BENCH_PAGES));
    Collection c;
    c.Seed({QStringLiteral("网站")}, {});
    c.Execute(
        QStringLiteral("insert into 网址 values (null, '站点', '%1', '网站', '', 'zhang', 'secret', 'user', "
                       "'pass', '0', 'go', '0', '按钮', '', null)")
            .arg(server.Address(QStringLiteral("/login.html"))));
    c.WriteSettings(
        QStringLiteral("[记录]\nIE地址=%1\n").arg(server.Address(QStringLiteral("/blank"))).toUtf8());
    MainWindow& w = c.Start();
    BookmarkOpener opener(w, c.Globals(), c.services);
    SelectRows(w, {0});

    // The first opening starts the engine: window shown, its first page loaded.
    const auto waitUntil = [](const auto& done) {
        // Gives up after 10 seconds without telling the caller, so a caller that must know checks
        // its condition again, as the late-form loop does.
        QElapsedTimer limit;
        limit.start();
        while (!done() && limit.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    };
    QElapsedTimer timer;
    timer.start();
    opener.OpenInBrowserWindow();
    waitUntil([&] { return !opener.Browser()->LoginRunning(); });
    std::printf("%-46s %8.1f ms (with the login)\n", "first opening, engine start",
                timer.nsecsElapsed() / 1e6);

    QList<double> times;
    for (int run = 0; run < 10; ++run) {
        // Each opening starts once the page after the last login has loaded, as a user's would.
        waitUntil([&] { return opener.Browser()->ReadyState() == 4; });
        // Only requests from here on count: the runs submit the same account and password, so an
        // earlier run's entry would end the wait at once.
        const qsizetype before = server.requests.size();
        timer.restart();
        opener.OpenSelectedBookmark(1);
        waitUntil([&] {
            return server.requests.mid(before).contains(
                QStringLiteral("/submit?username=zhang&notpass=&password=secret&locked="));
        });
        times.append(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    std::printf("%-46s %8.1f ms median (the first pause alone takes 500 ms)\n",
                "open a bookmark to its login submitted", times[times.size() / 2]);

    // A form that the page's script builds 800 ms after load: from the form being there (the page
    // tells the server) to its submission arriving.
    c.Execute(QStringLiteral("update 网址 set 地址 = '%1'")
                  .arg(server.Address(QStringLiteral("/late.html?delay=800"))));
    w.FillBookmarkList(QStringLiteral("网站"));
    SelectRows(w, {0});
    // requests and requestTimes share their indexes: the first match at or after `from` gives its
    // time in nanoseconds, and -1 means that none has come.
    const auto arrival = [&](qsizetype from, const QString& prefix) -> qint64 {
        for (qsizetype i = from; i < server.requests.size(); ++i) {
            if (server.requests[i].startsWith(prefix))
                return server.requestTimes[i];
        }
        return -1;
    };
    QList<double> late;
    for (int run = 0; run < 10; ++run) {
        waitUntil([&] { return opener.Browser()->ReadyState() == 4; });
        const qsizetype before = server.requests.size();
        opener.OpenSelectedBookmark(1);
        waitUntil([&] { return arrival(before, QStringLiteral("/submit")) >= 0; });
        const qint64 shown = arrival(before, QStringLiteral("/shown"));
        const qint64 submitted = arrival(before, QStringLiteral("/submit"));
        // A run that lacks either request is left out, so fewer than ten may be counted. Shown at
        // 2,000,000,000 ns and submitted at 2,012,000,000 ns gives 12 ms.
        if (shown >= 0 && submitted >= 0)
            late.append((submitted - shown) / 1e6);
    }
    std::sort(late.begin(), late.end());
    // An empty list has no median and no last entry to print.
    if (late.isEmpty())
        std::printf("%-46s    never submitted\n", "late form: form shown to login submitted");
    else
        std::printf("%-46s %8.1f ms median, %.1f ms at most (%lld runs)\n",
                    "late form: form shown to login submitted", late[late.size() / 2], late.last(),
                    static_cast<long long>(late.size()));
    return 0;
}
