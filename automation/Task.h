#pragma once

#include <QObject>
#include <QTimer>

#include <coroutine>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

// Work that waits without a nested event loop: a coroutine that suspends on a timer or on a page's
// answer and goes on from the event loop when it comes. It starts when awaited or started; the
// Task owns it, and destroying the Task ends it where it stands. Every wake-up is tied to a
// context object that goes with the Task's owner, so nothing resumes a coroutine that is gone.
template <typename T> class Task {
public:
    struct promise_type {
        std::optional<T> value;
        std::coroutine_handle<> continuation;
        std::function<void(T)> done;

        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct Final {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> handle) noexcept
            {
                promise_type& promise = handle.promise();
                if (promise.continuation)
                    return promise.continuation;
                // The owner may destroy the Task from here: nothing of the frame is touched after.
                if (promise.done) {
                    std::function<void(T)> done = std::move(promise.done);
                    done(std::move(*promise.value));
                }
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        Final final_suspend() noexcept { return {}; }
        void return_value(T result) { value = std::move(result); }
        void unhandled_exception() { std::terminate(); }
    };

    Task() = default;
    explicit Task(std::coroutine_handle<promise_type> handle) : m_handle(handle) {}
    Task(Task&& other) noexcept : m_handle(std::exchange(other.m_handle, {})) {}
    Task& operator=(Task&& other) noexcept
    {
        if (this != &other) {
            if (m_handle)
                m_handle.destroy();
            m_handle = std::exchange(other.m_handle, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task()
    {
        if (m_handle)
            m_handle.destroy();
    }

    // Runs it from a caller that is no coroutine; `done` gets the result.
    void Start(std::function<void(T)> done)
    {
        m_handle.promise().done = std::move(done);
        m_handle.resume();
    }
    bool IsValid() const { return bool(m_handle); }

    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> caller) noexcept
    {
        m_handle.promise().continuation = caller;
        return m_handle;
    }
    T await_resume() { return std::move(*m_handle.promise().value); }

private:
    std::coroutine_handle<promise_type> m_handle;
};

// co_await Pause(context, ms): goes on after `ms`, unless `context` is gone by then.
class Pause {
public:
    Pause(QObject* context, int ms) : m_context(context), m_ms(ms) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const
    {
        QTimer::singleShot(m_ms, Qt::PreciseTimer, m_context, [handle] { handle.resume(); });
    }
    void await_resume() const noexcept {}

private:
    QObject* m_context;
    int m_ms;
};
