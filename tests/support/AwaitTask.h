#pragma once

#include "Task.h"

#include <QEventLoop>
#include <QTimer>

#include <optional>

// A test or a bench waits here for a task the program would await beside its event loop.
template <typename T> std::optional<T> AwaitTask(Task<T> task, int limitMs = 30000)
{
    std::optional<T> result;
    QEventLoop loop;
    task.Start([&](T value) {
        result = std::move(value);
        loop.quit();
    });
    if (!result) {
        QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return result;
}
