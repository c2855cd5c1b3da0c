#include "WindowsOnScreen.h"

#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QTest>
#include <QWindow>

// Windows and dialogs open inside the screen's available area, whatever size and place they were
// designed or saved with (a large scale factor makes a designed size too large for the screen).
class WindowsOnScreenTest : public QObject {
    Q_OBJECT

private slots:
    void windowsOpenInsideTheScreen_data()
    {
        QTest::addColumn<QRect>("designed");
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QTest::newRow("taller than the screen") << QRect(50, 50, 520, area.height() + 300);
        QTest::newRow("wider than the screen") << QRect(50, 50, area.width() * 2, 300);
        QTest::newRow("left of and above the screen") << QRect(-900, -700, 400, 300);
        QTest::newRow("beyond the screen's corner")
            << QRect(area.right() + 500, area.bottom() + 500, 400, 300);
    }

    void windowsOpenInsideTheScreen()
    {
        QFETCH(QRect, designed);
        WindowsOnScreen onScreen;
        qApp->installEventFilter(&onScreen);
        QDialog dialog;
        dialog.setGeometry(designed);
        dialog.show();
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY2(area.contains(dialog.geometry()), qPrintable(QStringLiteral("%1,%2 %3×%4")
                                                                  .arg(dialog.x())
                                                                  .arg(dialog.y())
                                                                  .arg(dialog.width())
                                                                  .arg(dialog.height())));
    }

    // A window that fits keeps the size and place it was given.
    void aWindowThatFitsStaysAsItIs()
    {
        WindowsOnScreen onScreen;
        qApp->installEventFilter(&onScreen);
        QDialog dialog;
        dialog.setGeometry(60, 80, 300, 200);
        dialog.show();
        QCOMPARE(dialog.geometry(), QRect(60, 80, 300, 200));
    }

    // A window manager that puts a window which fits partly below the screen's edge: the window
    // is moved in once it is up.
    void aWindowPlacedPartlyOutsideIsMovedIn()
    {
        WindowsOnScreen onScreen;
        qApp->installEventFilter(&onScreen);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QDialog dialog;
        dialog.resize(300, 200);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // As the window manager would: not a place qavex asked for.
        dialog.move(area.left() + 40, area.bottom() - 100);
        dialog.setAttribute(Qt::WA_Moved, false);
        QVERIFY(!area.contains(dialog.frameGeometry()));
        QTRY_VERIFY(area.contains(dialog.frameGeometry()));
        QCOMPARE(dialog.x(), area.left() + 40);
    }
};

QTEST_MAIN(WindowsOnScreenTest)
#include "WindowsOnScreenTest.moc"
