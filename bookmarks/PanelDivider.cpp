/*
 * Turns a left-button drag into relative steps. The press stores the pointer's x; while the button
 * is held, a move that changes x emits the difference and stores the new x: from 100 to 103
 * reports 3.
 */
#include "PanelDivider.h"

#include <QMouseEvent>

PanelDivider::PanelDivider(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::SplitHCursor);
}

void PanelDivider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_dragging = true;
    m_lastX = int(event->scenePosition().x());
}

void PanelDivider::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return QWidget::mouseMoveEvent(event);
    // In the window's coordinates: the bar itself moves as it is dragged.
    const int x = int(event->scenePosition().x());
    if (x != m_lastX)
        emit dragged(x - m_lastX);
    m_lastX = x;
}

void PanelDivider::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragging = false;
    QWidget::mouseReleaseEvent(event);
}
