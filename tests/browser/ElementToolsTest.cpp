/*
 * Exercises the browser's tool windows on one page, tools.html: capturing the element under the
 * mouse, showing code and source, and clicking or filling elements by identifier. The window is
 * shared by all tests, which run in the order they are declared; the first capture check needs the
 * code window not to have been opened yet. The mouse is simulated through a position in the
 * services, while effects on the page are read back through a PageDocument attached to the live
 * view.
 */
#include "BrowserWindow.h"
#include "CodeWindow.h"
#include "Collection.h"
#include "ElementToolWindow.h"
#include "HotKeyTable.h"
#include "LoopbackServer.h"
#include "PageDocument.h"
#include "WebFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QWebEngineView>

class ElementToolsTest : public QObject {
    Q_OBJECT

public:
    static void initMain() { WebFixture::PrepareEngine(); }

private:
    LoopbackServer m_server{QStringLiteral(QAVEX_TEST_PAGES)};
    std::unique_ptr<Collection> m_collection;
    QPointer<BrowserWindow> m_browser;

    // Attaches anew on each call, so it reads the page as it is now. The text grows with the
    // clicks and is not reset between steps, so tests compare the whole of it.
    QString Log()
    {
        PageDocument document;
        document.Attach(nullptr, false, m_browser->网页框, true);
        return document.GetInnerText(document.FindElement(QStringLiteral("log"), IdentifierKind::ById));
    }

    void PointAt(const QPoint& onPage)
    {
        // The services hold a position on the screen, so the point on the page is converted first.
        // A negative coordinate lands just outside the view.
        m_collection->services.mousePosition = m_browser->网页框->mapToGlobal(onPage);
    }

private slots:
    void initTestCase()
    {
        m_collection = std::make_unique<Collection>();
        m_collection->Seed({}, {});
        m_collection->WriteSettings(QStringLiteral("[记录]\nIE地址=%1\n")
                                        .arg(m_server.Address(QStringLiteral("/tools.html")))
                                        .toUtf8());
        m_collection->Start();
        m_browser =
            new BrowserWindow(m_collection->window(), m_collection->Globals(), m_collection->services);
        m_browser->show();
        // Waits for the load first and then for the title, which may reach the window separately.
        QTRY_COMPARE_WITH_TIMEOUT(m_browser->ReadyState(), 4, 10000);
        QTRY_COMPARE(m_browser->windowTitle(), QStringLiteral("工具"));
    }

    void cleanupTestCase()
    {
        delete m_browser.data();
        m_collection.reset();
    }

    void browserRegistersControlL()
    {
        const QList<HotKeyTable::Entry>& entries = m_collection->Globals().ElementHotkey->Entries();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].name, QStringLiteral("取元素"));
    }

    void codeWindowPlacement_data()
    {
        QTest::addColumn<int>("spare");
        QTest::addColumn<int>("top");
        // Browser from 50 to 830 on a screen 930 or 1130 high; its lower 30 px stay uncovered.
        QTest::newRow("100 px to spare: over the browser's lower part, above its status bar")
            << 100 << 830 - 30 - 185;
        QTest::newRow("300 px to spare: just below it") << 300 << 830;
    }

    void codeWindowPlacement()
    {
        QFETCH(int, spare);
        QFETCH(int, top);
        // The browser's lower edge is 50 + 780 = 830, so the screen ends at 830 + spare. The left
        // edge and the width are taken over from the browser.
        QCOMPARE(CodeWindow::Placement(QRect(40, 50, 700, 780), 830 + spare, 30), QRect(40, top, 700, 185));
    }

    void captureShowsTheElementUnderTheMouse()
    {
        // One pixel left of the page there is no element to capture, and the code window must not
        // even open.
        PointAt(QPoint(-1, 10));
        m_browser->CaptureElement();
        QVERIFY(!m_browser->OpenedCodeWindow());

        PointAt(QPoint(10, 10));
        m_browser->CaptureElement();
        QVERIFY(m_browser->OpenedCodeWindow());
        QCOMPARE(m_browser->OpenedCodeWindow()->编辑框_信息->toPlainText(),
                 QStringLiteral("<div id=\"corner\">角落</div>"));
        QVERIFY(!m_collection->Globals().CapturedElement->IsEmpty());

        // Opening it again changes neither its place nor its text.
        const QRect placed = m_browser->OpenedCodeWindow()->geometry();
        m_browser->OpenCodeWindow();
        QCOMPARE(m_browser->OpenedCodeWindow()->geometry(), placed);
        QCOMPARE(m_browser->OpenedCodeWindow()->编辑框_信息->toPlainText(),
                 QStringLiteral("<div id=\"corner\">角落</div>"));
    }

    void statusBarFollowsTheMouseWhileTheCodeWindowIsOpen()
    {
        m_browser->OpenCodeWindow();
        PointAt(QPoint(0, 0));
        QTRY_COMPARE(m_browser->StatusPart(1), QStringLiteral("x:0"));
        // Read without waiting: once x has changed, y must have changed with it.
        QCOMPARE(m_browser->StatusPart(2), QStringLiteral("y:0"));
        PointAt(QPoint(-1, 5));
        // A position outside the page must leave the last values standing. Nothing changes that
        // could be waited for, so the pause gives a wrong update time to appear.
        QTest::qWait(250);
        QCOMPARE(m_browser->StatusPart(1), QStringLiteral("x:0"));
        PointAt(QPoint(120, 45));
        QTRY_COMPARE(m_browser->StatusPart(1), QStringLiteral("x:120"));
        QCOMPARE(m_browser->StatusPart(2), QStringLiteral("y:45"));
    }

    void viewSourceShowsThePage()
    {
        // The source goes into the same code window that captures use and replaces the text there.
        m_browser->ViewSource();
        const QString source = m_browser->OpenedCodeWindow()->编辑框_信息->toPlainText();
        QVERIFY(source.startsWith(QStringLiteral("<html>")));
        QVERIFY(source.contains(QStringLiteral("角落")));
    }

    void elementToolTriesEachTickedType()
    {
        m_browser->OpenElementTool();
        ElementToolWindow* tool = m_browser->OpenedElementTool();
        QVERIFY(tool->ID选择框1->isChecked());
        // With both types ticked, one press acts once by id and then once by name, which the log
        // records as "id;name;".
        tool->元素标识框->setText(QStringLiteral("dual"));
        tool->名称选择框2->setChecked(true);
        tool->点击链接钮1->click();
        QCOMPARE(Log(), QStringLiteral("id;name;"));

        tool->ID选择框1->setChecked(false);
        tool->名称选择框2->setChecked(false);
        // Two different buttons are pressed with nothing ticked: the log stays as it was, and each
        // press adds one message, which makes the two counted below.
        tool->点击链接钮1->click();
        tool->点击链接钮->click();
        QCOMPARE(Log(), QStringLiteral("id;name;"));

        // With no type ticked nothing can match, and the user hears so.
        QCOMPARE(m_collection->services.messages.size(), 2);
        // Emptied so that the later checks count only the messages of their own steps.
        m_collection->services.messages.clear();

        tool->ID选择框1->setChecked(true);
        tool->元素标识框->setText(QStringLiteral("field"));
        tool->内容框->setText(QStringLiteral("手动"));
        tool->填写表单钮->click();
        PageDocument document;
        // The value is read from the page itself, not from the tool's input box, so it proves that
        // the field was really filled.
        document.Attach(nullptr, false, m_browser->网页框, true);
        QCOMPARE(document.GetFieldValue(QStringLiteral("field"), IdentifierKind::ById),
                 QStringLiteral("手动"));
        QVERIFY(m_collection->services.messages.isEmpty());

        // An identifier that names nothing is said, for each of the three actions.
        tool->元素标识框->setText(QStringLiteral("no-such-element"));
        for (QPushButton* button : {tool->填写表单钮, tool->点击链接钮, tool->点击链接钮1})
            button->click();
        QCOMPARE(m_collection->services.messages.size(), 3);
        for (const auto& message : m_collection->services.messages)
            QCOMPARE(message.text, QStringLiteral("没有找到与此标识匹配的元素"));
        m_collection->services.messages.clear();
    }

    // Esc closes either tool window, wherever its focus is.
    void escapeClosesTheToolWindows()
    {
        m_browser->OpenElementTool();
        // The QPointer becomes null only when the window is destroyed, so the check below asks for
        // more than a hidden window.
        QPointer<ElementToolWindow> tool = m_browser->OpenedElementTool();
        tool->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(tool));
        tool->元素标识框->setFocus();
        // The key goes to the input box that has the focus, so Esc has to get from there to the
        // window that closes.
        QTest::keyClick(tool->元素标识框, Qt::Key_Escape);
        QTRY_VERIFY(!tool);

        m_browser->OpenCodeWindow();
        QPointer<CodeWindow> code = m_browser->OpenedCodeWindow();
        code->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(code));
        code->编辑框_信息->setFocus();
        // The same from the text area, which must not keep the key for itself.
        QTest::keyClick(code->编辑框_信息, Qt::Key_Escape);
        QTRY_VERIFY(!code);
    }
};

QTEST_MAIN(ElementToolsTest)
#include "ElementToolsTest.moc"
