#pragma once

#include <QGuiApplication>
#include <QScreen>
#include <QString>
#include <QWidget>

// Windows here are laid out at fixed, designed positions: each control gets its name and place.
template <typename Widget>
Widget* Place(Widget* widget, const QString& name, int left, int top, int width, int height)
{
    widget->setObjectName(name);
    widget->setGeometry(left, top, width, height);
    return widget;
}

// At most the screen's available area: larger, a window is cut off, and at absurd sizes its
// backing store alone costs gigabytes.
inline QSize WithinScreen(const QWidget* widget, const QSize& size)
{
    const QScreen* screen = widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    return screen ? size.boundedTo(screen->availableGeometry().size()) : size;
}

// A modeless window opened again is brought to the front rather than opened twice.
inline void ShowInFront(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
}
