#include "PageBridge.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <functional>
#include <memory>

namespace {

const QString Missing = QStringLiteral("qavex:missing");

// The element operations first: the login finder builds on their helpers.
const QString& AutomationScript()
{
    static const QString script = [] {
        QString all;
        for (const char* name : {":/automation/automation.js", ":/automation/loginform.js",
                                 ":/automation/login.js", ":/automation/onetimecode.js"}) {
            QFile file(QString::fromLatin1(name));
            file.open(QIODevice::ReadOnly);
            all += QString::fromUtf8(file.readAll()) + u'\n';
        }
        return all;
    }();
    return script;
}

// JSON is a JavaScript expression; the two line separators are escaped as well, so the request
// can only ever be read as the data it is.
QString AsScriptLiteral(const QJsonObject& request)
{
    QString json = QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact));
    json.replace(QChar(0x2028), QStringLiteral("\\u2028"));
    json.replace(QChar(0x2029), QStringLiteral("\\u2029"));
    return json;
}

} // namespace

std::optional<QVariant> PageBridge::RunAndWait(QWebEnginePage* page, const QString& code, quint32 world)
{
    if (!page)
        return std::nullopt;
    // The answer may come after the time limit, when this frame is gone: it writes into shared state.
    struct Pending {
        QVariant result;
        bool done = false;
        QPointer<QEventLoop> loop;
    };
    auto pending = std::make_shared<Pending>();
    QEventLoop loop;
    pending->loop = &loop;
    page->runJavaScript(code, world, [pending](const QVariant& result) {
        pending->result = result;
        pending->done = true;
        if (pending->loop)
            pending->loop->quit();
    });
    if (!pending->done) {
        QTimer::singleShot(TimeLimitMs, &loop, &QEventLoop::quit);
        QObject::connect(page, &QObject::destroyed, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!pending->done)
        return std::nullopt;
    return pending->result;
}

QString PageBridge::CallText(const QString& operation, const QJsonArray& args)
{
    return QStringLiteral("window.__qavex ? window.__qavex.call(%1) : '%2'")
        .arg(AsScriptLiteral({{QStringLiteral("op"), operation}, {QStringLiteral("args"), args}}), Missing);
}

QJsonValue PageBridge::Call(QWebEnginePage* page, const QString& operation, const QJsonArray& args)
{
    QPointer<QWebEnginePage> target = page;
    const QString call = CallText(operation, args);
    std::optional<QVariant> result = RunAndWait(target, call, QWebEngineScript::ApplicationWorld);
    if (result && result->toString() == Missing && target) {
        // A new document: the script goes in once, then the call is made again.
        RunAndWait(target, AutomationScript(), QWebEngineScript::ApplicationWorld);
        result = RunAndWait(target, call, QWebEngineScript::ApplicationWorld);
    }
    if (!result)
        return {};
    return QJsonValue::fromVariant(result->toMap().value(QStringLiteral("v")));
}

void PageBridge::RunInMainWorld(QWebEnginePage* page, const QString& code)
{
    RunAndWait(page, code, QWebEngineScript::MainWorld);
}

namespace {

// One call waited for beside the event loop: the script goes in first when the document is new,
// and the answer, or none after the time limit, is handed on once.
class PendingCall : public QObject {
public:
    PendingCall(QObject* context, QWebEnginePage* page, QString call,
                std::function<void(std::optional<QVariant>)> done)
        : QObject(context), m_page(page), m_call(std::move(call)), m_done(std::move(done))
    {
        QTimer::singleShot(PageBridge::TimeLimitMs, this, [this] { Finish(std::nullopt); });
        connect(
            page, &QObject::destroyed, this, [this] { Finish(std::nullopt); }, Qt::QueuedConnection);
        Run(m_call, true);
    }

private:
    void Run(const QString& code, bool mayPrepare)
    {
        if (!m_page)
            return Finish(std::nullopt);
        const QPointer<PendingCall> alive(this);
        m_page->runJavaScript(
            code, QWebEngineScript::ApplicationWorld, [alive, mayPrepare](const QVariant& result) {
                if (!alive)
                    return;
                if (mayPrepare && result.toString() == Missing && alive->m_page) {
                    // A new document: the script goes in once, then the call is made again.
                    alive->m_page->runJavaScript(AutomationScript(), QWebEngineScript::ApplicationWorld);
                    alive->Run(alive->m_call, false);
                    return;
                }
                alive->Finish(result);
            });
    }

    // Handed on from the event loop, never from inside the page's or the view's own teardown.
    void Finish(std::optional<QVariant> result)
    {
        if (!m_done || m_finishing)
            return;
        m_finishing = true;
        QMetaObject::invokeMethod(
            this,
            [this, result = std::move(result)] {
                std::function<void(std::optional<QVariant>)> done = std::move(m_done);
                m_done = nullptr;
                deleteLater();
                done(result);
            },
            Qt::QueuedConnection);
    }

    QPointer<QWebEnginePage> m_page;
    QString m_call;
    std::function<void(std::optional<QVariant>)> m_done;
    bool m_finishing = false;
};

} // namespace

PageAnswer::PageAnswer(QObject* context, QWebEnginePage* page, QString call)
    : m_context(context), m_page(page), m_call(std::move(call))
{
}

void PageAnswer::await_suspend(std::coroutine_handle<> handle)
{
    new PendingCall(m_context, m_page, m_call, [this, handle](std::optional<QVariant> result) {
        if (result)
            m_answer = QJsonValue::fromVariant(result->toMap().value(QStringLiteral("v")));
        handle.resume();
    });
}

PageAnswer PageBridge::Ask(QObject* context, QWebEnginePage* page, const QString& operation,
                           const QJsonArray& args)
{
    return PageAnswer(context, page, CallText(operation, args));
}
