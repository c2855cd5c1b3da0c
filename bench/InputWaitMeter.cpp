#include "InputWaitMeter.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// Xlib names event types as macros; Qt's own come after.
#undef KeyPress

#include <chrono>

namespace {

qint64 Now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Moves sweep these columns of the window, so that a move handed on can be told from the others.
constexpr int SweepFrom = 20;
constexpr int SweepWidth = 200;

} // namespace

InputWaitMeter::InputWaitMeter(QWidget& window)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        return;
    // Input goes to a window on the screen.
    window.show();
    window.raise();
    if (!QTest::qWaitForWindowExposed(&window))
        return;
    qApp->installEventFilter(this);
    MeteredApplication::meter = this;
    m_running = true;
    const unsigned long id = window.winId();
    m_sender = std::thread([this, id] { Send(id); });
}

InputWaitMeter::~InputWaitMeter()
{
    m_stop = true;
    if (m_sender.joinable())
        m_sender.join();
    if (MeteredApplication::meter == this)
        MeteredApplication::meter = nullptr;
}

void InputWaitMeter::Send(unsigned long window)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        m_running = false;
        return;
    }
    XWindowAttributes where{};
    XGetWindowAttributes(display, window, &where);
    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
    for (int step = 0; !m_stop; ++step) {
        const int column = SweepFrom + step % SweepWidth;
        {
            const std::lock_guard lock(m_mutex);
            m_keysSent.push_back(Now());
            m_movesSent.emplace_back(column, Now());
        }
        XTestFakeKeyEvent(display, shift, True, CurrentTime);
        XTestFakeKeyEvent(display, shift, False, CurrentTime);
        XTestFakeMotionEvent(display, -1, x + column, y + where.height / 2, CurrentTime);
        XFlush(display);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    XCloseDisplay(display);
}

bool InputWaitMeter::eventFilter(QObject* watched, QEvent* event)
{
    // Counted once, where the window system hands it to the application.
    if (!watched->isWindowType())
        return false;
    const qint64 now = Now();
    if (event->type() == QEvent::MouseMove) {
        const int column = int(static_cast<QMouseEvent*>(event)->position().x());
        const std::lock_guard lock(m_mutex);
        // Moves not handed on were merged into this one: they waited for it too.
        while (!m_movesSent.empty()) {
            const auto [sentColumn, sentAt] = m_movesSent.front();
            m_longestPointer = std::max(m_longestPointer, double(now - sentAt) / 1e6);
            m_movesSent.pop_front();
            if (sentColumn == column)
                break;
        }
    }
    return false;
}

void InputWaitMeter::NoteDispatched(QObject* receiver, QEvent* event)
{
    // Once per key, where the window system hands it to the application.
    if (!receiver->isWindowType() || event->type() != QEvent::KeyPress ||
        static_cast<QKeyEvent*>(event)->key() != Qt::Key_Shift)
        return;
    const qint64 now = Now();
    const std::lock_guard lock(m_mutex);
    if (!m_keysSent.empty()) {
        m_longestKey = std::max(m_longestKey, double(now - m_keysSent.front()) / 1e6);
        m_keysSent.pop_front();
        ++m_handled;
    }
}

bool MeteredApplication::notify(QObject* receiver, QEvent* event)
{
    if (meter)
        meter->NoteDispatched(receiver, event);
    return QApplication::notify(receiver, event);
}
