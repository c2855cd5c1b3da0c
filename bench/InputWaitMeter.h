#pragma once

#include <QApplication>
#include <QObject>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

class QWidget;

// What a user feels while work runs: from a thread of its own, a key (Shift) and a pointer move go
// to `window` through the X server every 50 ms, as real input does, and the time each waited until
// the application was handed it is kept. Needs an X display (xvfb-run); without one it measures
// nothing and says so.
class InputWaitMeter : public QObject {
public:
    explicit InputWaitMeter(QWidget& window);
    ~InputWaitMeter() override;

    bool Measuring() const { return m_running; }
    double LongestKeyWaitMs() const { return m_longestKey; }
    double LongestPointerWaitMs() const { return m_longestPointer; }
    int Handled() const { return m_handled; }

    // A key is counted where Qt hands it out, before any filter: one the work drops at once was
    // taken, one held back waits.
    void NoteDispatched(QObject* receiver, QEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Send(unsigned long window);

    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stop{false};
    std::thread m_sender;
    std::mutex m_mutex;                             // guards m_keysSent and m_movesSent
    std::deque<qint64> m_keysSent;                  // nanoseconds, steady clock, oldest first
    std::deque<std::pair<int, qint64>> m_movesSent; // x of the move, when
    double m_longestKey = 0;
    double m_longestPointer = 0;
    int m_handled = 0;
};

// The application of a run that measures input: every event Qt hands out is shown to the meter.
class MeteredApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;
    static inline InputWaitMeter* meter = nullptr;
};
