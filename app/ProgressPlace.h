#pragma once

#include <QRect>

#include <optional>

// Where a progress window stood when it closed, for the message that follows it: a click meant for
// its 取消 as the work ended must not land on the result's button and dismiss it unread.
namespace ProgressPlace {

void NoteClosed(const QRect& frame);
// The place of a progress window closed within the last two seconds.
std::optional<QRect> JustClosed();
// `box` placed over `owner` as usual, unless that covers a progress window just closed: then above
// it, or below it where there is no room above.
QPoint AwayFromClosed(const QRect& box, const QRect& closed, const QRect& screen);

} // namespace ProgressPlace
