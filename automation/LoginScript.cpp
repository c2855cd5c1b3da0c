/*
 * Carries out the steps of a login on a page: probe or fill the form, press its button, fill and
 * send a code, and look at what came after. Each coroutine packs its arguments into a JSON array,
 * awaits one named page-side function through PageBridge::Ask and turns the answer into an enum, a
 * flag or a small struct. Steps that type or press something first install the request watcher in
 * the page. An answer that is missing or not understood becomes a value of its own or an empty
 * result, not an error.
 */
#include "LoginScript.h"

#include "PageBridge.h"
#include "TextNumber.h"

#include <QFile>
#include <QWebEnginePage>
#include <QWebEngineScript>

namespace {

int KindNumber(const std::optional<IdentifierKind>& kind)
{
    // Kind numbers start at 0 (ByName), so an absent kind needs a number outside them.
    return kind ? int(*kind) : -1;
}

// What the page is told of a login; the account and password themselves only when they are typed.
QJsonObject AsJson(const LoginFields& login, bool withValues)
{
    // The two `has` flags tell the page whether there is an account or password to expect without
    // revealing either. The button's identifier goes along as a number too, since a button named
    // by index is stored as decimal text.
    QJsonObject json{
        {QStringLiteral("accountId"), login.accountId},
        {QStringLiteral("passwordId"), login.passwordId},
        {QStringLiteral("fieldKind"), KindNumber(login.fieldKind)},
        {QStringLiteral("buttonId"), login.buttonId},
        {QStringLiteral("buttonKind"), KindNumber(login.buttonKind)},
        {QStringLiteral("buttonIndex"), TextToInteger(login.buttonId)},
        {QStringLiteral("buttonIsLink"), login.buttonIsLink},
        {QStringLiteral("hasAccount"), !login.account.isEmpty()},
        {QStringLiteral("hasPassword"), !login.password.isEmpty()},
    };
    if (withValues) {
        json.insert(QStringLiteral("account"), login.account);
        json.insert(QStringLiteral("password"), login.password);
    }
    return json;
}

// Maps the page's result `r` and its reason `why` to one value. Unknown text still lands
// somewhere: an unknown `r` is NoAnswer, an unknown reason for `held` is HeldForRequired and one
// for `waiting` is Missing. A new word on the page side therefore needs a branch here, or it is
// silently taken for one of these.
LoginScript::FillAnswer AsFillAnswer(const QJsonObject& answer)
{
    using FillAnswer = LoginScript::FillAnswer;
    const QString r = answer.value(QStringLiteral("r")).toString();
    const QString why = answer.value(QStringLiteral("why")).toString();
    if (r == QStringLiteral("moved"))
        return FillAnswer::Moved;
    if (r == QStringLiteral("ready"))
        return FillAnswer::Ready;
    if (r == QStringLiteral("filled"))
        return FillAnswer::Filled;
    if (r == QStringLiteral("account"))
        return FillAnswer::AccountOnly;
    if (r == QStringLiteral("refused"))
        return FillAnswer::TooLong;
    if (r == QStringLiteral("held")) {
        if (why == QStringLiteral("captcha"))
            return FillAnswer::HeldForCaptcha;
        if (why == QStringLiteral("sms"))
            return FillAnswer::HeldForSmsCode;
        if (why == QStringLiteral("account"))
            return FillAnswer::HeldForAccount;
        return FillAnswer::HeldForRequired;
    }
    // From here on the result is `waiting`; the reasons below are read for that result alone, and
    // `account` under `held` is not the same as `account-only` here.
    if (r != QStringLiteral("waiting"))
        return FillAnswer::NoAnswer;
    if (why == QStringLiteral("signup"))
        return FillAnswer::SignUpOnly;
    if (why == QStringLiteral("change"))
        return FillAnswer::ChangeOnly;
    if (why == QStringLiteral("code"))
        return FillAnswer::CodeAsked;
    if (why == QStringLiteral("hidden"))
        return FillAnswer::Hidden;
    if (why == QStringLiteral("unusable"))
        return FillAnswer::Unusable;
    if (why == QStringLiteral("account-only"))
        return FillAnswer::AccountStepAhead;
    return FillAnswer::Missing;
}

// Shared by the login button and the code's button, so both page functions must answer with the
// same words.
LoginScript::SubmitAnswer AsSubmitAnswer(const QString& r)
{
    using SubmitAnswer = LoginScript::SubmitAnswer;
    if (r == QStringLiteral("moved"))
        return SubmitAnswer::Moved;
    if (r == QStringLiteral("submitted"))
        return SubmitAnswer::Submitted;
    if (r == QStringLiteral("invalid"))
        return SubmitAnswer::Refused;
    if (r == QStringLiteral("lost"))
        return SubmitAnswer::Lost;
    if (r == QStringLiteral("no-control"))
        return SubmitAnswer::NoControl;
    if (r == QStringLiteral("disabled"))
        return SubmitAnswer::Disabled;
    return SubmitAnswer::NoAnswer;
}

QString StepName(LoginScript::Step step)
{
    return step == LoginScript::Step::Password ? QStringLiteral("password") : QStringLiteral("any");
}

QString ResultOf(const QJsonValue& answer)
{
    // An answer that is no object becomes an empty one and gives empty text, which the callers map
    // to NoAnswer.
    return answer.toObject().value(QStringLiteral("r")).toString();
}

// Lets the page's own world tell which of its requests carry what was typed. Sent before the
// press, on the same channel to the same document, so it is in place when the press comes.
void WatchRequests(QWebEnginePage* page)
{
    // The file is read once, on the first call, and the text is kept for later ones.
    static const QString script = [] {
        QFile file(QStringLiteral(":/automation/requestwatch.js"));
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }();
    // The page's own requests are made from the main world, so the watcher has to run there and
    // not in an isolated one.
    if (page)
        page->runJavaScript(script, QWebEngineScript::MainWorld);
}

} // namespace

// Describes where a document comes from, in a form that can be compared. Scheme and host are
// lower-cased and the host is encoded, so spellings of the same site come out equal.
QJsonObject LoginScript::OriginOf(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    // A local file has no host or port to tell it apart, so its path stands in for them.
    if (url.isLocalFile())
        return {{QStringLiteral("scheme"), scheme}, {QStringLiteral("path"), url.path(QUrl::FullyEncoded)}};
    // The default port is filled in, so an https address without a port and one with :443 both
    // give 443. Other schemes without a port give -1.
    const int port = url.port(scheme == QStringLiteral("https")  ? 443
                              : scheme == QStringLiteral("http") ? 80
                                                                 : -1);
    return {{QStringLiteral("scheme"), scheme},
            {QStringLiteral("host"), url.host(QUrl::FullyEncoded).toLower()},
            {QStringLiteral("port"), port}};
}

// Asks what a fill would find, without typing: the values stay out of the JSON and the last
// argument is false. Parameters are taken by value so that they live in the coroutine's frame
// across the await; references could dangle by then. The page pointer is not used after the await.
Task<LoginScript::FillAnswer> LoginScript::Probe(QObject* context, QWebEnginePage* page, QJsonObject origin,
                                                 LoginFields login, Step step, bool accountStepAllowed)
{
    // Built before the await: a braced list inside it trips up GCC 12.
    const QJsonArray args{origin, AsJson(login, false), StepName(step), accountStepAllowed, false};
    const QJsonValue answer = co_await PageBridge::Ask(context, page, QStringLiteral("loginFill"), args);
    co_return AsFillAnswer(answer.toObject());
}

// Calls the same page function as Probe, but with the account and password included and the last
// argument true, which makes it type.
Task<LoginScript::FillAnswer> LoginScript::Fill(QObject* context, QWebEnginePage* page, QJsonObject origin,
                                                LoginFields login, Step step, bool accountStepAllowed)
{
    const QJsonArray args{origin, AsJson(login, true), StepName(step), accountStepAllowed, true};
    // A page may send the login itself as the fields fill.
    WatchRequests(page);
    const QJsonValue answer = co_await PageBridge::Ask(context, page, QStringLiteral("loginFill"), args);
    const FillAnswer filled = AsFillAnswer(answer.toObject());
    // A probe's answer here would mean the page's script is older than ours: nothing was typed.
    co_return filled == FillAnswer::Ready ? FillAnswer::NoAnswer : filled;
}

Task<LoginScript::SubmitAnswer> LoginScript::Submit(QObject* context, QWebEnginePage* page,
                                                    QJsonObject origin, LoginFields login)
{
    // The values are left out, since pressing the button needs no more than the fields' and
    // button's identifiers.
    const QJsonArray args{origin, AsJson(login, false)};
    WatchRequests(page);
    const QJsonValue answer = co_await PageBridge::Ask(context, page, QStringLiteral("loginSubmit"), args);
    co_return AsSubmitAnswer(ResultOf(answer));
}

Task<LoginScript::CodeAnswer> LoginScript::FillCode(QObject* context, QWebEnginePage* page,
                                                    QJsonObject origin, QString code)
{
    const QJsonArray args{origin, code};
    // Many pages send the code themselves as its last digit goes in.
    WatchRequests(page);
    const QJsonValue answer = co_await PageBridge::Ask(context, page, QStringLiteral("codeFill"), args);
    // The words here overlap with those of loginFill but mean other things: `refused` is TooLong
    // there and DoesNotFit here, so the two mappings must stay apart.
    const QString r = ResultOf(answer);
    if (r == QStringLiteral("moved"))
        co_return CodeAnswer::Moved;
    if (r == QStringLiteral("waiting"))
        co_return CodeAnswer::Waiting;
    if (r == QStringLiteral("filled"))
        co_return CodeAnswer::Filled;
    if (r == QStringLiteral("refused"))
        co_return CodeAnswer::DoesNotFit;
    if (r == QStringLiteral("sms"))
        co_return CodeAnswer::TextMessage;
    co_return CodeAnswer::NoAnswer;
}

Task<LoginScript::SubmitAnswer> LoginScript::SubmitCode(QObject* context, QWebEnginePage* page,
                                                        QJsonObject origin)
{
    const QJsonArray args{origin};
    // The watcher is sent again for this press, since the document may not be the one the code was
    // filled into.
    WatchRequests(page);
    const QJsonValue answer = co_await PageBridge::Ask(context, page, QStringLiteral("codeSubmit"), args);
    co_return AsSubmitAnswer(ResultOf(answer));
}

Task<std::optional<bool>> LoginScript::Sent(QObject* context, QWebEnginePage* page)
{
    const QJsonValue answer =
        co_await PageBridge::Ask(context, page, QStringLiteral("loginSent"), QJsonArray());
    // No answer is kept apart from an answer of no: nullopt says nothing could be learned, false
    // that the page replied and reported nothing seen.
    if (!answer.isObject())
        co_return std::nullopt;
    co_return answer.toObject().value(QStringLiteral("seen")).toBool();
}

Task<bool> LoginScript::AsksCode(QObject* context, QWebEnginePage* page, QJsonObject origin)
{
    const QJsonArray args{origin};
    const QJsonValue answer = co_await PageBridge::Ask(context, page, QStringLiteral("loginAsksCode"), args);
    // Here a missing answer and a plain no both read as false; a caller that must tell them apart
    // can use After, which returns nullopt when it has no answer.
    co_return answer.toObject().value(QStringLiteral("code")).toBool();
}

Task<std::optional<LoginScript::Aftermath>> LoginScript::After(QObject* context, QWebEnginePage* page,
                                                               QJsonObject origin)
{
    const QJsonArray args{origin};
    const QJsonValue answer = co_await PageBridge::Ask(context, page, QStringLiteral("loginAfter"), args);
    const QJsonObject seen = answer.toObject();
    // Anything but `seen` gives nullopt, so an Aftermath with both flags false means the page was
    // really looked at.
    if (seen.value(QStringLiteral("r")).toString() != QStringLiteral("seen"))
        co_return std::nullopt;
    Aftermath aftermath;
    aftermath.loginForm = seen.value(QStringLiteral("form")).toBool();
    aftermath.asksCode = seen.value(QStringLiteral("code")).toBool();
    // Empty when the page reports no error text.
    aftermath.error = seen.value(QStringLiteral("error")).toString();
    co_return aftermath;
}

Task<QStringList> LoginScript::ForeignFrames(QObject* context, QWebEnginePage* page, QJsonObject origin)
{
    const QJsonArray args{origin};
    const QJsonValue answer = co_await PageBridge::Ask(context, page, QStringLiteral("loginFrames"), args);
    QStringList frames;
    // A missing answer or list yields no turns of the loop, so an empty result may also mean that
    // the page did not reply.
    for (const QJsonValue& frame : answer.toObject().value(QStringLiteral("frames")).toArray())
        frames.append(frame.toString());
    co_return frames;
}
