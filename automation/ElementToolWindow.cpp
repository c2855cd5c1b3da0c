/*
 * Lays out a small fixed-size form and runs its three actions against the page. Each button leads
 * to Run, which attaches a fresh PageDocument to the view and tries the action once for each
 * ticked identifier type, using the identifier text and, for filling, the content text. The
 * attempts' results are joined into one flag, and the callback is told only when none of them
 * matched.
 */
#include "ElementToolWindow.h"

#include "ElementToolTexts.h"
#include "PageDocument.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeySequence>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QShortcut>
#include <QWebEngineView>

namespace {

// Names and positions a widget and hands it back with its own type, so creation, layout and
// assignment fit one statement. Coordinates are relative to the widget's parent.
template <typename Widget>
Widget* Place(Widget* widget, const QString& name, int left, int top, int width, int height)
{
    widget->setObjectName(name);
    widget->setGeometry(left, top, width, height);
    return widget;
}

} // namespace

ElementToolWindow::ElementToolWindow(QWidget* owner, QWebEngineView* page,
                                     std::function<void()> onNothingMatched)
    : QWidget(owner, Qt::Tool), m_page(page), m_onNothingMatched(std::move(onNothingMatched))
{
    namespace T = ElementToolTexts;
    setObjectName(QStringLiteral("ElementToolWindow"));
    // Closing destroys the window, so whoever keeps a pointer to it must use one that notices
    // deletion.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(T::ToolCaption);
    // The designed height counted the title bar; the client ends a margin below the buttons.
    setFixedSize(358, 178);
    // A tool window goes with Esc, as any dialog does.
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::close);

    Place(new QLabel(T::IdentifierLabel, this), QStringLiteral("标签15"), 9, 12, 64, 24);
    元素标识框 = Place(new QLineEdit(this), QStringLiteral("元素标识框"), 73, 11, 171, 24);
    Place(new QLabel(T::ContentLabel, this), QStringLiteral("标签14"), 11, 42, 61, 24);
    内容框 = Place(new QLineEdit(this), QStringLiteral("内容框"), 72, 42, 271, 24);
    分组框1 = Place(new QGroupBox(T::TypeGroup, this), QStringLiteral("分组框1"), 8, 76, 336, 48);
    // The boxes are children of the group, so their positions count from its corner: (8, 17)
    // inside a group at (8, 76) is (16, 93) in the window.
    ID选择框1 = Place(new QCheckBox(T::ById, 分组框1), QStringLiteral("ID选择框1"), 8, 17, 48, 22);
    // One type is ticked from the start; with none ticked, Run would try nothing and report that
    // nothing matched.
    ID选择框1->setChecked(true);
    名称选择框2 = Place(new QCheckBox(T::ByName, 分组框1), QStringLiteral("名称选择框2"), 52, 17, 52, 22);
    标题选择框4 = Place(new QCheckBox(T::ByTitle, 分组框1), QStringLiteral("标题选择框4"), 104, 17, 52, 22);
    索引选择框3 = Place(new QCheckBox(T::ByIndex, 分组框1), QStringLiteral("索引选择框3"), 156, 17, 52, 22);
    地址选择框5 = Place(new QCheckBox(T::ByAddress, 分组框1), QStringLiteral("地址选择框5"), 207, 17, 52, 22);
    完全匹配选择框 =
        Place(new QCheckBox(T::Exact, 分组框1), QStringLiteral("完全匹配选择框"), 259, 16, 75, 24);
    填写表单钮 = Place(new QPushButton(T::FillForm, this), QStringLiteral("填写表单钮"), 59, 138, 65, 28);
    点击链接钮 = Place(new QPushButton(T::ClickLink, this), QStringLiteral("点击链接钮"), 154, 138, 65, 28);
    点击链接钮1 =
        Place(new QPushButton(T::ClickButton, this), QStringLiteral("点击链接钮1"), 250, 138, 65, 28);
    connect(填写表单钮, &QPushButton::clicked, this, [this] { Run(Action::Fill); });
    connect(点击链接钮, &QPushButton::clicked, this, [this] { Run(Action::ClickLink); });
    connect(点击链接钮1, &QPushButton::clicked, this, [this] { Run(Action::ClickButton); });
}

// Runs one action for the ticked types. The tick boxes are independent, so with two ticked that
// both name an element, a click action clicks twice.
void ElementToolWindow::Run(Action action)
{
    PageDocument document;
    document.Attach(nullptr, false, m_page, true);
    // The table's order is the order of the attempts and matches the boxes from left to right. It
    // pairs each box with its kind, so the kinds' own numbers play no part.
    const std::pair<QCheckBox*, IdentifierKind> kinds[] = {
        {ID选择框1, IdentifierKind::ById},        {名称选择框2, IdentifierKind::ByName},
        {标题选择框4, IdentifierKind::ByTitle},   {索引选择框3, IdentifierKind::ByIndex},
        {地址选择框5, IdentifierKind::ByAddress},
    };
    // One attempt per ticked type, in this order; a user trying to find out which type names the
    // element sees each that does.
    bool matched = false;
    for (const auto& [box, kind] : kinds) {
        if (!box->isChecked())
            continue;
        const QString identifier = 元素标识框->text();
        switch (action) {
        case Action::Fill:
            // The call stands before `|| matched` on purpose: the other way round, a first success
            // would short-circuit and the later ticked types would never be tried.
            matched = document.SetFieldValue(identifier, kind, 内容框->text()) || matched;
            break;
        case Action::ClickLink:
            // The exact-match box counts for the two click actions; filling a field does not look
            // at it.
            matched = document.ClickLink(identifier, kind, 完全匹配选择框->isChecked()) || matched;
            break;
        case Action::ClickButton:
            matched = document.ClickButton(identifier, kind, 完全匹配选择框->isChecked()) || matched;
            break;
        }
    }
    if (!matched && m_onNothingMatched)
        m_onNothingMatched();
}
