#pragma once

#include <QJsonArray>
#include <QJsonValue>
#include <QPointer>
#include <QString>

#include <coroutine>
#include <optional>

#include <QWebEnginePage>

// co_await PageBridge::Ask(…): the call into the page without waiting for it here; the coroutine
// goes on with the answer (null when the page is gone or did not answer within the time limit),
// unless `context` is gone by then.
class PageAnswer {
public:
    PageAnswer(QObject* context, QWebEnginePage* page, QString call);
    bool await_ready() const noexcept { return !m_page; }
    void await_suspend(std::coroutine_handle<> handle);
    QJsonValue await_resume() const { return m_answer; }

private:
    QObject* m_context;
    QPointer<QWebEnginePage> m_page;
    QString m_call;
    QJsonValue m_answer;
};

// One synchronous call into a page: the operation and its arguments travel as JSON to the
// automation script in the page's isolated world, and the caller waits (pumping events) for the
// answer, at most a second. A page that is gone, or does not answer in time, gives null.
class PageBridge {
public:
    static QJsonValue Call(QWebEnginePage* page, const QString& operation, const QJsonArray& args = {});
    // The same, awaited by a coroutine that lives as long as `context`.
    static PageAnswer Ask(QObject* context, QWebEnginePage* page, const QString& operation,
                          const QJsonArray& args = {});

    // Runs the page's own script text in its main world, where the page's variables live.
    static void RunInMainWorld(QWebEnginePage* page, const QString& code);

    static constexpr int TimeLimitMs = 1000;

private:
    friend class PageAnswer;
    static QString CallText(const QString& operation, const QJsonArray& args);
    static std::optional<QVariant> RunAndWait(QWebEnginePage* page, const QString& code, quint32 world);
};
