/*
 * Remembers where and when the last progress window closed, and works out a place for the box that
 * follows. NoteClosed starts the clock that JustClosed reads; AwayFromClosed uses nothing but its
 * arguments.
 */
#include "ProgressPlace.h"

#include <QElapsedTimer>

#include <algorithm>

namespace {

constexpr qint64 RecentMs = 2000;

struct Closed {
    QRect frame;
    QElapsedTimer since;
};

Closed& Last()
{
    static Closed last;
    return last;
}

} // namespace

namespace ProgressPlace {

void NoteClosed(const QRect& frame)
{
    Last().frame = frame;
    Last().since.start();
}

std::optional<QRect> JustClosed()
{
    const Closed& last = Last();
    // The timer is invalid until the first NoteClosed, which covers a run with no progress window
    // yet.
    if (!last.since.isValid() || last.since.elapsed() > RecentMs || last.frame.isEmpty())
        return std::nullopt;
    return last.frame;
}

QPoint AwayFromClosed(const QRect& box, const QRect& closed, const QRect& screen)
{
    if (!box.intersects(closed))
        return box.topLeft();
    constexpr int Gap = 16;
    // A closed frame with top 300 and a box 150 high give 300 - 16 - 150 = 134, used when the
    // screen starts at 0. With top 100 the result is -66, so the box goes below, held back at the
    // screen's bottom edge.
    const int above = closed.top() - Gap - box.height();
    const int below = closed.bottom() + Gap;
    const int y = above >= screen.top() ? above : std::min(below, screen.bottom() - box.height());
    return {box.left(), y};
}

} // namespace ProgressPlace
