/*
 * Checks the program's message boxes, file dialogs and password prompt as the user meets them,
 * using real Qt dialogs. Those calls block until the dialog closes, so each test first registers a
 * callback with WhenModal; it notes what is on screen and closes the dialog by a button, a key or
 * a rejection. After the call has returned, the test compares the notes and the returned answer.
 * The filter conversion and the choice of the start folder are checked directly, without a dialog.
 */
#include "QtRuntimeServices.h"
#include "ChineseInterface.h"
#include "WindowProbes.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

// QTest's columns and QFETCH carry these types inside QVariant, which needs them known to the
// meta-type system.
Q_DECLARE_METATYPE(QMessageBox::StandardButton)
Q_DECLARE_METATYPE(QMessageBox::Icon)
Q_DECLARE_METATYPE(QMessageBox::StandardButtons)
Q_DECLARE_METATYPE(FileDialogMode)

namespace {

// One CJK ideograph is enough: "否(&N)" passes, while an untranslated "&No" does not.
bool SpeaksChinese(const QString& text)
{
    static const QRegularExpression chinese(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
    return chinese.match(text).hasMatch();
}

} // namespace

class QtRuntimeServicesTest : public QObject {
    Q_OBJECT

    QtRuntimeServices m_desktop{QDir::tempPath()};
    // Dialogs are called through the interface, as the program does. It refers to the member
    // above, which must therefore be declared first.
    RuntimeServices& m_services = m_desktop;

private slots:
    // Runs before the first dialog is made; the button texts checked below depend on it.
    void initTestCase() { UseChineseInterface(); }

    // The incoming form alternates description and patterns, split by "|", with ";" between
    // patterns. Qt wants the patterns in brackets, split by blanks, and ";;" between filters.
    void fileFilters_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("qtFilter");
        QTest::newRow("patterns after the description") << "网页文档|*.htm;*.html;*.asp"
                                                        << "网页文档 (*.htm *.html *.asp)";
        // Four parts make two filters. Each description already shows its patterns, so they are
        // not added a second time.
        QTest::newRow("patterns shown in the description once")
            << "文本文件(*.txt)|*.txt|旧版数据库(*.mdb)|*.mdb"
            << "文本文件(*.txt);;旧版数据库(*.mdb)";
        QTest::newRow("shown with semicolons") << "网页书签文件(*.htm;*.html)|*.htm;*.html"
                                               << "网页书签文件(*.htm *.html)";
        // The description shows *.txt but the filter is for *.csv, so the true pattern is appended
        // in brackets of its own.
        QTest::newRow("shown, but other patterns") << "文本(*.txt)|*.csv"
                                                   << "文本(*.txt) (*.csv)";
        QTest::newRow("a description without patterns is left out") << "文本"
                                                                    << "";
    }

    void fileFilters()
    {
        QFETCH(QString, filter);
        QFETCH(QString, qtFilter);
        QCOMPARE(QtRuntimeServices::QtFileFilter(filter), qtFilter);
    }

    // A question whose "是" cannot be undone has "否" as its default: Enter does nothing harmful.
    void secondButtonAsDefault()
    {
        QString defaultButton;
        WhenModal([&](QWidget* dialog) {
            auto* box = static_cast<QMessageBox*>(dialog);
            // A box without a default button gives an empty text, so the comparison below fails
            // instead of the test crashing.
            defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
            QTest::keyClick(box, Qt::Key_Return);
        });
        const int answer = m_services.ShowMessage(
            QStringLiteral("确定吗？"), MessageStyle::YesNo | MessageStyle::SecondIsDefault, {}, nullptr);
        // Return alone chose this answer; nothing in the test clicked a button.
        QCOMPARE(answer, MessageAnswer::No);
        QCOMPARE(defaultButton, QStringLiteral("否(&N)"));
    }

    void fileDialogSpeaksChinese_data()
    {
        QTest::addColumn<FileDialogMode>("mode");
        QTest::newRow("open") << FileDialogMode::Open;
        QTest::newRow("save") << FileDialogMode::Save;
    }

    void fileDialogSpeaksChinese()
    {
        QFETCH(FileDialogMode, mode);
        QString title;
        QStringList filters;
        QStringList buttons;
        // Everything is copied out while the dialog lives; it is gone once ChooseFile returns.
        WhenModal([&](QWidget* dialog) {
            title = dialog->windowTitle();
            filters = static_cast<QFileDialog*>(dialog)->nameFilters();
            // Looks for the button box inside the dialog, so this needs Qt's own widget dialog
            // rather than one the desktop draws.
            for (QAbstractButton* button : dialog->findChild<QDialogButtonBox*>()->buttons())
                buttons.append(button->text());
            static_cast<QDialog*>(dialog)->reject();
        });
        QString path;
        // Rejecting the dialog must come back as false, in both modes.
        QVERIFY(!m_services.ChooseFile(mode, QStringLiteral("保存"), QStringLiteral("文本文件(*.txt)|*.txt"),
                                       path));
        QCOMPARE(title, QStringLiteral("保存"));
        QCOMPARE(filters, QStringList{"文本文件(*.txt)"});
        // Without this an empty list would pass the loop below unchecked.
        QVERIFY(!buttons.isEmpty());
        for (const QString& text : buttons)
            QVERIFY2(SpeaksChinese(text), qPrintable(text));
    }

    // Never the program's folder: the user's documents (home without one); a suggested file name
    // goes there, a full path stays as it is.
    void fileDialogsStartWhereTheUserKeepsFiles()
    {
        // Given a program folder unlike the documents folder, so that starting in the wrong one
        // would show.
        QtRuntimeServices services(QStringLiteral("/usr/lib/qavex"));
        QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // Qt names a documents folder even when it does not exist; then home is expected.
        if (!QFileInfo(documents).isDir())
            documents = QDir::homePath();
        QCOMPARE(services.DialogStart({}), documents);
        QCOMPARE(services.DialogStart(QStringLiteral("导出.txt")),
                 QDir(documents).filePath(QStringLiteral("导出.txt")));
        QCOMPARE(services.DialogStart(QStringLiteral("/tmp/x.txt")), QStringLiteral("/tmp/x.txt"));

        // The same rule seen from outside: a save dialog without a suggested name must really open
        // in that folder.
        QString opened;
        WhenModal([&](QWidget* dialog) {
            opened = static_cast<QFileDialog*>(dialog)->directory().absolutePath();
            static_cast<QDialog*>(dialog)->reject();
        });
        QString path;
        QVERIFY(!services.ChooseFile(FileDialogMode::Save, QStringLiteral("保存"),
                                     QStringLiteral("文本文件(*.txt)|*.txt"), path, nullptr));
        QCOMPARE(opened, QDir(documents).absolutePath());
    }

    // Each row gives a style, the buttons and icon it must show, the button to press and the
    // answer that press must return. The rows without an icon style expect NoIcon.
    void messageStyles_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<QMessageBox::StandardButtons>("buttons");
        QTest::addColumn<QMessageBox::Icon>("icon");
        QTest::addColumn<QMessageBox::StandardButton>("press");
        QTest::addColumn<int>("answer");
        using B = QMessageBox;
        QTest::newRow("Ok") << (MessageStyle::Ok) << B::StandardButtons(B::Ok) << B::NoIcon << B::Ok
                            << MessageAnswer::Ok;
        QTest::newRow("Ok, error") << (MessageStyle::Ok | MessageStyle::ErrorIcon)
                                   << B::StandardButtons(B::Ok) << B::Critical << B::Ok << MessageAnswer::Ok;
        QTest::newRow("OkCancel, warning: Cancel")
            << (MessageStyle::OkCancel | MessageStyle::WarningIcon) << (B::Ok | B::Cancel) << B::Warning
            << B::Cancel << MessageAnswer::Cancel;
        // The program has its own numbers for answers, so the pressed Qt button must be translated
        // and not passed on.
        QTest::newRow("YesNo, question: Yes is 5")
            << (MessageStyle::YesNo | MessageStyle::QuestionIcon) << (B::Yes | B::No) << B::Question << B::Yes
            << MessageAnswer::Yes;
        QTest::newRow("YesNo: No is 6")
            << (MessageStyle::YesNo) << (B::Yes | B::No) << B::NoIcon << B::No << MessageAnswer::No;
        QTest::newRow("YesNoCancel, information: Cancel")
            << (MessageStyle::YesNoCancel | MessageStyle::InformationIcon) << (B::Yes | B::No | B::Cancel)
            << B::Information << B::Cancel << MessageAnswer::Cancel;
    }

    void messageStyles()
    {
        QFETCH(int, style);
        QFETCH(QMessageBox::StandardButton, press);
        QMessageBox::StandardButtons shownButtons;
        QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
        QString buttonText;
        WhenModal([&](QWidget* dialog) {
            auto* box = static_cast<QMessageBox*>(dialog);
            shownButtons = box->standardButtons();
            shownIcon = box->icon();
            // Read before the click, which closes the box.
            buttonText = box->button(press)->text();
            box->button(press)->click();
        });
        const int answer = m_services.ShowMessage(QStringLiteral("正文"), style, QStringLiteral("询问"));
        QFETCH(QMessageBox::StandardButtons, buttons);
        QFETCH(QMessageBox::Icon, icon);
        // Compared out here because a failing QCOMPARE inside the callback would leave only the
        // callback, and the test would go on.
        QCOMPARE(shownButtons, buttons);
        QCOMPARE(shownIcon, icon);
        QVERIFY2(SpeaksChinese(buttonText), qPrintable(buttonText));
        QTEST(answer, "answer");
    }

    void longTitleIsShownWhole()
    {
        // Much longer than the one-character message, so a box sized by its message alone would
        // cut the title off.
        const QString title = QStringLiteral("一个很长很长的消息框标题，比正文长得多，也要完整显示出来");
        int width = 0;
        int titleWidth = 0;
        WhenModal([&](QWidget* dialog) {
            width = dialog->width();
            titleWidth = dialog->fontMetrics().horizontalAdvance(title);
            static_cast<QMessageBox*>(dialog)->accept();
        });
        m_services.ShowMessage(QStringLiteral("短"), MessageStyle::Ok, title);
        // Strictly wider than the title measured in the dialog's font, which leaves at least a
        // little room for the frame.
        QVERIFY2(width > titleWidth, qPrintable(QStringLiteral("%1 <= %2").arg(width).arg(titleWidth)));
    }

    // The primary-password prompt opens over the middle of the window that asks.
    void passwordPromptIsCentredOnItsWindow()
    {
        QWidget owner;
        // Large enough and away from the screen's corner, so that a prompt placed there or at the
        // screen's centre is likely to miss the window's middle.
        owner.setGeometry(300, 200, 700, 500);
        owner.show();
        // The frame's geometry is dependable only once the window is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        QPoint centre;
        WhenModal([&](QWidget* dialog) {
            centre = dialog->frameGeometry().center();
            static_cast<QDialog*>(dialog)->reject();
        });
        QString typed;
        QVERIFY(!m_services.AskPassword(QStringLiteral("请输入主密码："), QStringLiteral("主密码"), typed,
                                        &owner));
        const QPoint off = centre - owner.frameGeometry().center();
        // Horizontal and vertical distance are added: 15 and 20 give 35 and pass, 30 and 20 give
        // 50 and fail. The margin allows for window frames.
        QVERIFY2(off.manhattanLength() <= 40,
                 qPrintable(QStringLiteral("%1,%2 from the centre").arg(off.x()).arg(off.y())));
    }
};

// Widgets need a full QApplication, unlike tests of plain text.
QTEST_MAIN(QtRuntimeServicesTest)
#include "QtRuntimeServicesTest.moc"
