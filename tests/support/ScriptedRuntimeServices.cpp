/*
 * Stands in for the dialogs and the default browser. A dialog call records what it was asked, then
 * takes the next answer from its queue. No call waits for a user, so answers must be queued before
 * the program asks, in the order of the questions.
 */
#include "ScriptedRuntimeServices.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>

ScriptedRuntimeServices::ScriptedRuntimeServices(QString programDirectory)
    : programDirectory(std::move(programDirectory))
{
}

int ScriptedRuntimeServices::ShowMessage(const QString& text, int style, const QString& title, QWidget*)
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    const bool progressShown = std::any_of(windows.begin(), windows.end(), [](const QWidget* window) {
        return window->isVisible() && window->objectName() == QStringLiteral("进度框");
    });
    // style packs icon, buttons and default button into one number, taken apart here so that a
    // test can compare them singly.
    messages.append({text, MessageStyle::IconOf(style), MessageStyle::ButtonsOf(style), title,
                     (style & MessageStyle::SecondIsDefault) != 0, progressShown});
    return messageAnswers.isEmpty() ? MessageAnswer::Ok : messageAnswers.dequeue();
}

bool ScriptedRuntimeServices::InputBox(const QString& prompt, const QString& title, const QString&,
                                       QString& text, QWidget*)
{
    inputPrompts.append(prompt);
    inputTitles.append(title);
    // An empty queue and a queued nullopt both cancel, and text then keeps what the caller passed
    // in.
    const std::optional<QString> answer = inputAnswers.isEmpty() ? std::nullopt : inputAnswers.dequeue();
    if (answer)
        text = *answer;
    return answer.has_value();
}

bool ScriptedRuntimeServices::AskPassword(const QString& prompt, const QString&, QString& text, QWidget*)
{
    passwordPrompts.append(prompt);
    const std::optional<QString> answer =
        passwordAnswers.isEmpty() ? std::nullopt : passwordAnswers.dequeue();
    if (answer)
        text = *answer;
    return answer.has_value();
}

bool ScriptedRuntimeServices::ChooseFile(FileDialogMode mode, const QString& title, const QString& filter,
                                         QString& path, QWidget*)
{
    fileFilters.append(filter);
    // Noted before the answer overwrites path, so it holds the suggestion.
    fileDialogs.append({mode, title, path});
    const std::optional<QString> answer = fileAnswers.isEmpty() ? std::nullopt : fileAnswers.dequeue();
    if (answer)
        path = *answer;
    return answer.has_value();
}

bool ScriptedRuntimeServices::OpenInDefaultBrowser(const QString& address)
{
    // Without a default browser the address is not recorded either.
    if (!hasDefaultBrowser)
        return false;
    openedAddresses.append(address);
    return true;
}
