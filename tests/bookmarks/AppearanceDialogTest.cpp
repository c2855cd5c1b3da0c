/*
 * Checks how the appearance dialog previews, saves and refuses settings, working through a whole
 * main window and the qavex.ini beside it. Changes in the dialog reach the window at once, but the
 * file is written only when 按钮1 accepts them. So the tests compare three things: the window's
 * palette, fonts and size, the keys in section 外观, and what a second Start() makes of the file.
 */
#include "AppearanceDialog.h"
#include "Collection.h"
#include "ColorPickerButton.h"
#include "IniFile.h"
#include "WindowProbes.h"

#include "BookmarkListView.h"
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

namespace {

// Key names of section 外观, in the order the file holds them.
QStringList AppearanceKeys(const QString& path)
{
    // Reads the file as plain text and not through IniFile, because the order of the keys matters
    // here. If there is no file, the result is an empty list, which the tests below take as
    // "nothing was saved".
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QStringList keys;
    bool inSection = false;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QString text = QString::fromUtf8(line).trimmed();
        // Any heading ends the section before it, so keys are collected only between [外观] and the
        // next heading.
        if (text.startsWith(u'['))
            inSection = text == QStringLiteral("[外观]");
        else if (inSection && text.contains(u'='))
            keys.append(text.section(u'=', 0, 0));
    }
    return keys;
}

} // namespace

class AppearanceDialogTest : public QObject {
    Q_OBJECT

private slots:
    void okWithoutChangesSavesWhatIsShown()
    {
        Collection c;
        MainWindow& w = c.Start();
        Choose(w, QStringLiteral("设置外观..."));
        AppearanceDialog* dialog = w.OpenedAppearanceDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->宽框->text(), QStringLiteral("520"));
        QCOMPARE(dialog->字_文本颜色->Color(), QColor(0, 0, 128));
        QCOMPARE(dialog->字_字体名称->count(), 10);
        dialog->按钮1->click();
        // Waits because the dialog may go away only once events are processed. The dialog pointer
        // must not be used after this.
        QTRY_VERIFY(!w.OpenedAppearanceDialog());

        const QString path = c.Path(QStringLiteral("qavex.ini"));
        // All eleven keys are written even though nothing was changed, in this fixed order.
        QCOMPARE(AppearanceKeys(path),
                 (QStringList{"文本背景色", "文本颜色", "背景颜色", "字体名称", "字体大小", "宽度", "高框",
                              "分类文本颜色", "分类背景颜色", "分类字体名称", "分类字体大小"}));
        const IniFile settings(path);
        // Colours are stored as numbers with blue in the highest byte: QColor(0, 0, 128) becomes
        // 128 * 65536 = 8388608.
        QCOMPARE(settings.Read(Settings::TextColor), QStringLiteral("8388608"));
        QCOMPARE(settings.Read(Settings::CategoryBackColor), QStringLiteral("15527148"));
        QCOMPARE(settings.Read(Settings::Width), QStringLiteral("520"));
        QCOMPARE(settings.Read(Settings::FontName), w.ListFontName());
    }

    void previewIsLiveAndCancelSavesNothing()
    {
        Collection c;
        MainWindow& w = c.Start();
        w.OpenAppearanceDialog();
        AppearanceDialog* dialog = w.OpenedAppearanceDialog();
        dialog->字_文本颜色->SetColor(QColor(255, 0, 0));
        dialog->字_字体大小->setValue(15);
        // The signal is raised by hand because a combo box sends textActivated only when a user
        // picks an entry, not when code changes its text.
        dialog->字_字体名称1->textActivated(QStringLiteral("黑体"));
        QCOMPARE(w.网址框->palette().color(QPalette::Text), QColor(255, 0, 0));
        QCOMPARE(w.网址框->font().pointSize(), 15);
        QCOMPARE(w.列表框_分类->font().family(), QStringLiteral("黑体"));
        dialog->按钮2->click();
        QTRY_VERIFY(!w.OpenedAppearanceDialog());
        // Cancelling doesn't undo the preview in the running window. It only keeps it out of the
        // file, so the next start shows the old colour again.
        QCOMPARE(w.网址框->palette().color(QPalette::Text), QColor(255, 0, 0));
        QVERIFY(AppearanceKeys(c.Path(QStringLiteral("qavex.ini"))).isEmpty());
        QCOMPARE(c.Start().网址框->palette().color(QPalette::Text), QColor(0, 0, 128));
    }

    void resizingTheWindowUpdatesTheSizeBoxes()
    {
        Collection c;
        MainWindow& w = c.Start();
        // The window has to be visible, since Qt holds back resize events for hidden widgets until
        // they are shown.
        w.show();
        w.OpenAppearanceDialog();
        w.resize(640, 480);
        AppearanceDialog* dialog = w.OpenedAppearanceDialog();
        QCOMPARE(dialog->宽框->text(), QStringLiteral("640"));
        QCOMPARE(dialog->高框->text(), QStringLiteral("480"));
        dialog->按钮1->click();
        QCOMPARE(IniFile(c.Path(QStringLiteral("qavex.ini"))).Read(Settings::Height), QStringLiteral("480"));
        QCOMPARE(c.Start().size(), QSize(640, 480));
    }

    void savedSizesBeyondTheScreenAreBounded_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("larger than the screen") << 12000;
        // The largest int, for which adding anything to the size, such as a margin, would
        // overflow.
        QTest::newRow("the largest number") << 2147483647;
    }

    // A settings file is ours, so nothing is said; the window and its fonts stay within reach.
    void savedSizesBeyondTheScreenAreBounded()
    {
        QFETCH(int, size);
        Collection c;
        // arg() replaces every %1, so the one number becomes the width, the height and both font
        // sizes.
        c.WriteSettings(QStringLiteral("[外观]\n文本颜色=0\n宽度=%1\n高框=%1\n字体大小=%1\n分类字体大小=%1\n")
                            .arg(size)
                            .toUtf8());
        MainWindow& w = c.Start();
        w.show();
        const QSize screen = w.screen()->availableGeometry().size();
        QVERIFY2(w.width() <= screen.width() && w.height() <= screen.height(),
                 qPrintable(QStringLiteral("%1x%2").arg(w.width()).arg(w.height())));
        // A loose limit: it shows that the stored size wasn't taken over, without fixing which
        // size is used instead.
        QVERIFY(w.网址框->font().pointSize() < 1000);
        QVERIFY(w.列表框_分类->font().pointSize() < 1000);
    }

    void unusableSizesAreRefused_data()
    {
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        QTest::addColumn<QString>("message");
        const QString notWhole = QStringLiteral("窗口的宽和高必须是整数。");
        const QString tooSmall = QStringLiteral("窗口的宽不能小于 510，高不能小于 250。");
        QTest::newRow("not a number") << "6x0"
                                      << "480" << notWhole;
        // Zero gets the message about whole numbers, not the one about the smallest size, although
        // it is below the limit as well.
        QTest::newRow("zero") << "640"
                              << "0" << notWhole;
        // 509 is just one below the smallest width, so this row would catch a limit that is off by
        // one.
        QTest::newRow("too narrow") << "509"
                                    << "480" << tooSmall;
        QTest::newRow("too low") << "640"
                                 << "100" << tooSmall;
    }

    void unusableSizesAreRefused()
    {
        Collection c;
        MainWindow& w = c.Start();
        w.OpenAppearanceDialog();
        AppearanceDialog* dialog = w.OpenedAppearanceDialog();
        QFETCH(QString, width);
        QFETCH(QString, height);
        dialog->宽框->setText(width);
        dialog->高框->setText(height);
        dialog->按钮1->click();
        QCOMPARE(c.services.messages.size(), 1);
        // QTEST compares with the column of that name in the current row, so the message needs no
        // QFETCH.
        QTEST(c.services.messages[0].text, "message");
        QVERIFY(w.OpenedAppearanceDialog());
        QVERIFY(AppearanceKeys(c.Path(QStringLiteral("qavex.ini"))).isEmpty());
        // The limits named in the message are the window's own minimum size, so the two must be
        // changed together.
        QCOMPARE(w.minimumSize(), QSize(510, 250));
    }

    void enterConfirmsWhereverTheFocusIs()
    {
        Collection c;
        MainWindow& w = c.Start();
        w.show();
        w.OpenAppearanceDialog();
        AppearanceDialog* dialog = w.OpenedAppearanceDialog();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QVERIFY(dialog->按钮1->isDefault());
        // A colour chooser that opened would be a modal window: note it and close it.
        bool chooserOpened = false;
        QTimer guard;
        guard.setInterval(20);
        // An open chooser would run its own event loop and might keep keyClick from returning. The
        // timer still fires inside that loop, so it can close the chooser and let the test go on
        // to fail properly.
        connect(&guard, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal != dialog) {
                chooserOpened = true;
                modal->close();
            }
        });
        guard.start();
        // A focused push button in a dialog normally takes Enter for itself. The colour button
        // must leave it to the default button, 按钮1.
        dialog->字_文本颜色->setFocus();
        QTest::keyClick(dialog->字_文本颜色, Qt::Key_Return);
        QTRY_VERIFY(!w.OpenedAppearanceDialog());
        QVERIFY(!chooserOpened);
        QVERIFY(!AppearanceKeys(c.Path(QStringLiteral("qavex.ini"))).isEmpty());
    }
};

QTEST_MAIN(AppearanceDialogTest)
#include "AppearanceDialogTest.moc"
