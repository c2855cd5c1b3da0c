#pragma once

#include "IdentifierKind.h"
#include "Task.h"

#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <optional>

class QObject;
class QWebEnginePage;

// What a login types and presses. Without field identifiers the page script finds the form itself.
struct LoginFields {
    QString account;
    QString password;
    QString accountId;
    QString passwordId;
    std::optional<IdentifierKind> fieldKind;
    QString buttonId;
    std::optional<IdentifierKind> buttonKind;
    bool buttonIsLink = false;

    bool IsIdentified() const { return !accountId.isEmpty() || !passwordId.isEmpty(); }
};

// The login operations of the page script. Each call carries the origin that qavex has checked
// the page against; the script compares its own document's origin with it in the same call and
// refuses when they differ, so a page that has navigated in between gets nothing. Account and
// password travel only with Fill, the one call that types them; looks and presses carry none.
// Every call is awaited by a coroutine that lives as long as `context`.
class LoginScript {
public:
    enum class Step { Any, Password };
    enum class FillAnswer {
        NoAnswer,    // the page did not answer (loading, closed)
        Moved,       // the document is not of the origin checked
        Ready,       // (Probe) the form is there to be filled: Fill may carry the values now
        Filled,      // the whole form
        AccountOnly, // the first of two steps: only the account, now filled
        Missing,     // the fields are not there (yet)
        Hidden,
        Unusable,         // disabled, read-only, or a password field that is no password input
        AccountStepAhead, // only an account field is there: perhaps the first of two steps
        TooLong,          // a value longer than its field takes: the form is left alone
        SignUpOnly,       // the page's forms are for signing up only
        ChangeOnly,       // … for changing a password only
        CodeAsked,        // … for a one-time code
        // Filled, but a field stays for the user and nothing is pressed: a picture code, a code
        // sent by text message, an account field nobody could choose, another required field.
        HeldForCaptcha,
        HeldForSmsCode,
        HeldForAccount,
        HeldForRequired,
    };
    enum class SubmitAnswer { NoAnswer, Moved, Submitted, Refused, Lost, NoControl, Disabled };

    // The origin of `url` as the page script compares it with its document's.
    static QJsonObject OriginOf(const QUrl& url);

    // Looks whether the form is there to be filled, without the account and password.
    static Task<FillAnswer> Probe(QObject* context, QWebEnginePage* page, QJsonObject origin,
                                  LoginFields login, Step step, bool accountStepAllowed);
    // Types account and password into the form, when it is still there and of the origin.
    static Task<FillAnswer> Fill(QObject* context, QWebEnginePage* page, QJsonObject origin,
                                 LoginFields login, Step step, bool accountStepAllowed);
    // Presses the control for what the last fill typed, once every field still holds its value.
    static Task<SubmitAnswer> Submit(QObject* context, QWebEnginePage* page, QJsonObject origin,
                                     LoginFields login);
    // Whether the last press was seen to send the login (the form's own submit not cancelled, a
    // request carrying what was typed, the document being left); nullopt when the document did
    // not answer.
    static Task<std::optional<bool>> Sent(QObject* context, QWebEnginePage* page);
    // The page after a login was sent: nullopt when it did not answer or is of another origin.
    struct Aftermath {
        bool loginForm = false; // a login form is shown again
        bool asksCode = false;
        QString error; // what the page says went wrong, when it says it beside the form
    };
    static Task<std::optional<Aftermath>> After(QObject* context, QWebEnginePage* page, QJsonObject origin);
    // The addresses of the frames shown on the page whose documents are of another origin.
    static Task<QStringList> ForeignFrames(QObject* context, QWebEnginePage* page, QJsonObject origin);
    // Whether the page asks for a one-time code.
    static Task<bool> AsksCode(QObject* context, QWebEnginePage* page, QJsonObject origin);

    // TextMessage: the field asks for a code sent by text message, never an authenticator's.
    enum class CodeAnswer { NoAnswer, Moved, Waiting, Filled, DoesNotFit, TextMessage };
    // Types a one-time code into the field (or the box per digit) that asks for it.
    static Task<CodeAnswer> FillCode(QObject* context, QWebEnginePage* page, QJsonObject origin,
                                     QString code);
    // Presses what sends the code the last FillCode typed, unless the page sent it by itself.
    static Task<SubmitAnswer> SubmitCode(QObject* context, QWebEnginePage* page, QJsonObject origin);
};
