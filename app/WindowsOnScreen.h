#pragma once

#include <QObject>

class QWidget;

// Every window and dialog opens inside its screen's available area: sized down to fit it (as far
// as its smallest size allows) and moved into it. Designed sizes are in logical pixels, so under a
// large scale factor a window that fits a screen at 1× may not.
class WindowsOnScreen : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Fits `window` now; the filter does the same as each window is shown.
    static void Fit(QWidget* window);
    // A window that fits its screen's available area but stands partly outside it is moved in.
    static void MoveInside(QWidget* window);
    // How long after its showing a window's place is looked at again.
    static constexpr int PlacedAfterMs = 300;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
