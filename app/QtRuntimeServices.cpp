/*
 * Carries out the program's requests to the desktop with Qt: message boxes, prompts, file dialogs,
 * the default browser, and the screen and mouse. ShowMessage turns a MessageStyle number into
 * buttons and an icon, keeps the box off a progress window just closed, and turns the button
 * pressed into a MessageAnswer. Boxes and dialogs belong to the active window when no owner is
 * given. ChooseFile remembers the folder of the last choice, and DialogStart begins the next
 * dialog there.
 */
#include "QtRuntimeServices.h"

#include "ProgressPlace.h"

#include "TerminationSignals.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>

namespace {

// An allowance in pixels, since the title bar is drawn by the window manager and not measured
// here.
constexpr int TitleButtonsWidth = 140;

// What a box answers when it is closed without a button (qavex is ending): the choice that does
// nothing.
int EscapeAnswer(int style)
{
    // YesNo has no Cancel, so No stands for doing nothing; a box with OK alone has just that one
    // answer.
    switch (MessageStyle::ButtonsOf(style)) {
    case MessageStyle::OkCancel:
    case MessageStyle::YesNoCancel:
        return MessageAnswer::Cancel;
    case MessageStyle::YesNo:
        return MessageAnswer::No;
    default:
        return MessageAnswer::Ok;
    }
}

} // namespace

QtRuntimeServices::QtRuntimeServices(QString programDirectory)
    : m_programDirectory(std::move(programDirectory))
{
}

// The style is taken apart by its bits: 0x124 has 0x20 for the question icon, 4 for Yes and No,
// and 0x100 to make No the default.
int QtRuntimeServices::ShowMessage(const QString& text, int style, const QString& title, QWidget* owner)
{
    // Once a termination signal has come no box is opened, as exec would hold up the ending until
    // someone answered.
    if (TerminationSignals::Requested())
        return EscapeAnswer(style);
    QMessageBox box(owner ? owner : QApplication::activeWindow());
    box.setText(text);
    box.setWindowTitle(title.isEmpty() ? QGuiApplication::applicationDisplayName() : title);
    switch (MessageStyle::IconOf(style)) {
    case MessageStyle::ErrorIcon:
        box.setIcon(QMessageBox::Critical);
        break;
    case MessageStyle::QuestionIcon:
        box.setIcon(QMessageBox::Question);
        break;
    case MessageStyle::WarningIcon:
        box.setIcon(QMessageBox::Warning);
        break;
    case MessageStyle::InformationIcon:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    switch (MessageStyle::ButtonsOf(style)) {
    case MessageStyle::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case MessageStyle::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case MessageStyle::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    default:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    }
    // Comes after setStandardButtons, because only a button already in the box can be made the
    // default.
    if (style & MessageStyle::SecondIsDefault)
        box.setDefaultButton(MessageStyle::ButtonsOf(style) == MessageStyle::YesNo ? QMessageBox::No
                                                                                   : QMessageBox::Cancel);
    // The frame cuts a title longer than the text below it; the box is made wide enough to show
    // it whole, with room for the frame's own buttons.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        // QMessageBox sets its own size from its grid, so a plain resize would not last. A spacer
        // of no height in a new last row, across all columns, forces the width instead; the grid
        // owns it from then on.
        const int titleWidth = box.fontMetrics().horizontalAdvance(box.windowTitle()) + TitleButtonsWidth;
        grid->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    if (const std::optional<QRect> closed = ProgressPlace::JustClosed()) {
        // The box has not been shown yet, so its size is settled here; otherwise the overlap would
        // be worked out for a size other than the one that appears.
        box.adjustSize();
        const QWidget* over = box.parentWidget() ? box.parentWidget()->window() : nullptr;
        const QScreen* screen = over && over->screen() ? over->screen() : QGuiApplication::primaryScreen();
        const QRect available = screen ? screen->availableGeometry() : QRect();
        QRect placed(QPoint(), box.size());
        // Centred over the parent's window, or on the screen when there is none. This is the place
        // AwayFromClosed keeps if it does not touch the closed window.
        placed.moveCenter(over ? over->frameGeometry().center() : available.center());
        box.move(ProgressPlace::AwayFromClosed(placed, *closed, available));
    }
    switch (box.exec()) {
    case QMessageBox::Yes:
        return MessageAnswer::Yes;
    case QMessageBox::No:
        return MessageAnswer::No;
    case QMessageBox::Cancel:
        return MessageAnswer::Cancel;
    case QMessageBox::Ok:
        return MessageAnswer::Ok;
    default:
        return EscapeAnswer(style);
    }
}

bool QtRuntimeServices::InputBox(const QString& prompt, const QString& title, const QString& initial,
                                 QString& text, QWidget* owner)
{
    bool ok = false;
    const QString answer = QInputDialog::getText(owner ? owner : QApplication::activeWindow(), title, prompt,
                                                 QLineEdit::Normal, initial, &ok);
    // The caller's text changes only on OK, so a cancelled prompt leaves it as it was. An empty
    // answer confirmed with OK is still an answer and returns true.
    if (ok)
        text = answer;
    return ok;
}

bool QtRuntimeServices::AskPassword(const QString& prompt, const QString& title, QString& text,
                                    QWidget* owner)
{
    // Keeps the same rule as InputBox about text, but hides the characters and starts empty
    // whatever text holds.
    bool ok = false;
    const QString answer = QInputDialog::getText(owner ? owner : QApplication::activeWindow(), title, prompt,
                                                 QLineEdit::Password, {}, &ok);
    if (ok)
        text = answer;
    return ok;
}

// Turns pairs of "description|patterns" into Qt's list separated by ";;". "网页|*.htm;*.html"
// becomes "网页 (*.htm *.html)", and "文本文件(*.txt)|*.txt" stays "文本文件(*.txt)".
QString QtRuntimeServices::QtFileFilter(const QString& filter)
{
    // A description that shows its patterns already, "文本文件(*.txt)", keeps them once, written
    // with the spaces the dialog reads them by.
    static const QRegularExpression shownPatterns(QStringLiteral("\\(([^()]*)\\)\\s*$"));
    // Brings semicolons and runs of spaces to single spaces, so "*.htm; *.html" and "*.htm;*.html"
    // compare as equal.
    const auto spaced = [](const QString& patterns) {
        return patterns.split(QRegularExpression(QStringLiteral("[;\\s]+")), Qt::SkipEmptyParts).join(u' ');
    };
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    // Takes two parts at a time; a last part without a partner is dropped, and an empty filter
    // gives an empty result.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        const QString patterns = spaced(parts[i + 1]);
        const QRegularExpressionMatch shown = shownPatterns.match(description);
        // Brackets that show something else belong to the description: "文件(旧)|*.txt" becomes
        // "文件(旧) (*.txt)".
        if (shown.hasMatch() && spaced(shown.captured(1)) == patterns)
            filters.append(description.left(shown.capturedStart()) + u'(' + patterns + u')');
        else
            filters.append(description + QStringLiteral(" (") + patterns + u')');
    }
    return filters.join(QStringLiteral(";;"));
}

bool QtRuntimeServices::ChooseFile(FileDialogMode mode, const QString& title, const QString& filter,
                                   QString& path, QWidget* owner)
{
    QWidget* parent = owner ? owner : QApplication::activeWindow();
    // path goes in as a suggestion and comes out as the choice; a cancelled dialog changes neither
    // it nor the remembered folder.
    const QString start = DialogStart(path);
    const QString chosen = mode == FileDialogMode::Open
                               ? QFileDialog::getOpenFileName(parent, title, start, QtFileFilter(filter))
                               : QFileDialog::getSaveFileName(parent, title, start, QtFileFilter(filter));
    if (chosen.isEmpty())
        return false;
    path = chosen;
    m_lastFolder = QFileInfo(chosen).absolutePath();
    return true;
}

// An absolute suggestion is used as it stands. Otherwise the start is the last folder if it still
// exists, then the documents folder, then the home directory. A bare name is put inside it:
// "a.txt" with the last folder /data gives /data/a.txt.
QString QtRuntimeServices::DialogStart(const QString& suggested) const
{
    if (!suggested.isEmpty() && QFileInfo(suggested).isAbsolute())
        return suggested;
    QString folder = m_lastFolder;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    return suggested.isEmpty() ? folder : QDir(folder).filePath(suggested);
}

bool QtRuntimeServices::OpenInDefaultBrowser(const QString& address)
{
    // fromUserInput completes what a user would type, such as a host name without a scheme. The
    // result tells whether the address was handed over, not whether the page loaded.
    return QDesktopServices::openUrl(QUrl::fromUserInput(address));
}

QSize QtRuntimeServices::ScreenSize() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // primaryScreen is null when no screen is connected; the QSize returned then is invalid, with
    // width and height -1.
    return screen ? screen->size() : QSize();
}

QPoint QtRuntimeServices::MousePosition() const
{
    // In global screen coordinates, not those of a window.
    return QCursor::pos();
}
