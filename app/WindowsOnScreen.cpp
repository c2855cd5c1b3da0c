#include "WindowsOnScreen.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace {

// What the window manager adds around a window, as far as it is known: before its first showing
// it is not, and room is kept for a title bar and borders.
QMargins FrameOf(const QWidget* window)
{
    const QRect inner = window->geometry();
    const QRect outer = window->frameGeometry();
    if (inner == outer)
        return {2, 32, 2, 2};
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

} // namespace

void WindowsOnScreen::Fit(QWidget* window)
{
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QMargins frame = FrameOf(window);
    const QRect area = screen->availableGeometry() - frame;
    const QSize size = window->size().boundedTo(area.size()).expandedTo(window->minimumSize());
    if (size != window->size())
        window->resize(size);
    // A window given no place of its own is placed by the window manager, inside the screen.
    if (!window->testAttribute(Qt::WA_Moved))
        return;
    const int left =
        std::clamp(window->x(), area.left(), std::max(area.left(), area.right() + 1 - size.width()));
    const int top =
        std::clamp(window->y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height()));
    if (QPoint(left, top) != window->pos())
        window->move(left, top);
}

void WindowsOnScreen::MoveInside(QWidget* window)
{
    if (!window->isVisible() || window->isMaximized() || window->isFullScreen() || !window->screen())
        return;
    const QRect area = window->screen()->availableGeometry();
    const QRect outer = window->frameGeometry();
    if (area.contains(outer) || outer.width() > area.width() || outer.height() > area.height())
        return;
    // A window's position is its frame's.
    window->move(std::clamp(outer.left(), area.left(), area.right() + 1 - outer.width()),
                 std::clamp(outer.top(), area.top(), area.bottom() + 1 - outer.height()));
}

bool WindowsOnScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow() &&
            !(widget->windowType() == Qt::Popup || widget->windowType() == Qt::ToolTip) &&
            !widget->isMaximized() && !widget->isFullScreen()) {
            Fit(widget);
            // The frame the window manager puts around a window, and where it puts a window it
            // places itself, are known only once the window is up: some put one that fits partly
            // below the screen's edge.
            QTimer::singleShot(PlacedAfterMs, widget, [window = QPointer<QWidget>(widget)] {
                if (window)
                    MoveInside(window);
            });
        }
    }
    return QObject::eventFilter(watched, event);
}
