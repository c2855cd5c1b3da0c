/*
 * Times three page operations in a real web view and prints the median of each beside its target.
 * The first two go through a PageDocument on the links page; the third calls LoginScript directly
 * once the inputs page has been loaded into the same view. A page that does not load or a login
 * form that is not filled gives exit code 1, while a missed target only prints OVER.
 */
#include "AwaitTask.h"
#include "LoginScript.h"
#include "PageDocument.h"
#include "WebFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>

namespace {

// Sorts the timings and takes the one at index runs / 2, the upper middle for an even count: 50
// runs give index 25, the 26th shortest. `runs` must be at least 1.
template <typename Action> double MedianMs(int runs, Action action)
{
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        action();
        times.append(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    WebFixture::PrepareEngine();
    QApplication app(argc, argv);
    WebFixture web;
    if (!web.Load(QStringLiteral(QAVEX_BENCH_PAGES "/links.html"))) {
        std::fprintf(stderr, "page did not load\n");
        return 1;
    }
    PageDocument document;
    document.Attach(nullptr, false, web.View(), true);
    document.GetPageText(QStringLiteral("title")); // the script goes in once per page

    const double fill = MedianMs(50, [&] {
        document.SetFieldValue(QStringLiteral("field"), IdentifierKind::ById, QStringLiteral("账号"));
        document.ClickButton(QStringLiteral("Go"), IdentifierKind::ByTitle, true);
    });
    std::printf("%-44s %7.2f ms median  (target 5 ms)%s\n", "SetFieldValue + ClickButton", fill,
                fill > 5 ? "  OVER" : "");
    const double link =
        MedianMs(20, [&] { document.ClickLink(QStringLiteral("退出登录"), IdentifierKind::ByTitle, false); });
    std::printf("%-44s %7.2f ms median  (target 20 ms)%s\n", "ClickLink by title, 2,000 links", link,
                link > 20 ? "  OVER" : "");

    // Finding the login form among 2,000 inputs and filling it, as each look of a login does.
    if (!web.Load(QStringLiteral(QAVEX_BENCH_PAGES "/inputs.html"))) {
        std::fprintf(stderr, "page did not load\n");
        return 1;
    }
    LoginFields login;
    login.account = QStringLiteral("zhang");
    login.password = QStringLiteral("secret");
    const QJsonObject origin = LoginScript::OriginOf(web.View()->url());
    QObject context;
    const auto fillForm = [&] {
        return AwaitTask(
            LoginScript::Fill(&context, web.View()->page(), origin, login, LoginScript::Step::Any, false));
    };
    // This first fill is not timed, so what only the first call on a fresh page costs stays out of
    // the median.
    fillForm();
    bool found = true;
    // After an answer other than Filled, && skips the remaining fills; the median then says
    // nothing, and NOT FOUND marks it.
    const double find = MedianMs(30, [&] { found = found && fillForm() == LoginScript::FillAnswer::Filled; });
    std::printf("%-44s %7.2f ms median  (target 20 ms)%s%s\n", "Login form found and filled, 2,000 inputs",
                find, find > 20 ? "  OVER" : "", found ? "" : "  NOT FOUND");
    return found ? 0 : 1;
}
