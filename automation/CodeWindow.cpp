/*
 * Builds a tool window whose read-only use of space is simple: one unwrapped text box fills it,
 * and a 100 ms timer calls the given callback from construction until the window is destroyed.
 * Closing deletes the window, so a pointer kept to it goes stale.
 */
#include "CodeWindow.h"

#include "ElementToolTexts.h"

#include <QKeySequence>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTimer>

CodeWindow::CodeWindow(QWidget* owner, std::function<void()> onTick) : QWidget(owner, Qt::Tool)
{
    setObjectName(QStringLiteral("CodeWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(ElementToolTexts::CodeCaption);
    resize(610, DesignedHeight);
    编辑框_信息 = new QPlainTextEdit(this);
    编辑框_信息->setObjectName(QStringLiteral("编辑框_信息"));
    编辑框_信息->setLineWrapMode(QPlainTextEdit::NoWrap);
    时钟1 = new QTimer(this);
    时钟1->setObjectName(QStringLiteral("时钟1"));
    时钟1->setInterval(100);
    connect(时钟1, &QTimer::timeout, this, std::move(onTick));
    时钟1->start();
    // A tool window goes with Esc, as any dialog does.
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::close);
}

// Example with the browser at top 100, height 700 (bottom 800) and keepVisible 20: on a 900-pixel
// screen 800 > 900 - 185, so top is 800 - 20 - 185 = 595; on a 1000-pixel screen it is 800.
QRect CodeWindow::Placement(const QRect& browser, int screenHeight, int keepVisible)
{
    const int bottom = browser.top() + browser.height();
    const int top = bottom > screenHeight - DesignedHeight ? bottom - keepVisible - DesignedHeight : bottom;
    return QRect(browser.left(), top, browser.width(), DesignedHeight);
}

void CodeWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    编辑框_信息->setGeometry(rect());
}
