#pragma once

#include <QWidget>

// The bar between the bookmark list and the category list: dragged, it moves the boundary.
class PanelDivider : public QWidget {
    Q_OBJECT
public:
    explicit PanelDivider(QWidget* parent = nullptr);

signals:
    // The pointer moved this far (in the parent's pixels) since the last report, the button held.
    void dragged(int dx);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_dragging = false;
    int m_lastX = 0;
};
