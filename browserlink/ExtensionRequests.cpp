/*
 * Turns each request from the extension into one JSON answer. Answer first checks that a
 * collection is open, then takes one of three paths: pairing, raising the unlock prompt, or a
 * sealed message. A sealed message passes through Opened, which finds the key, decrypts and checks
 * freshness, then through Inner, which picks the handler, and its result is sealed again under the
 * same key. Pairing runs in two halves, Pair and Paired, with the user's decision between them and
 * m_asking holding off a second question. Handlers fetch the collection and vault anew through
 * m_reach, relying on the check made at the start.
 */
#include "ExtensionRequests.h"

#include "BookmarkCollection.h"
#include "BrowserLinkTexts.h"
#include "MessageSeal.h"
#include "OneTimeCode.h"
#include "OtpSecret.h"
#include "PasswordVault.h"
#include "RecordTable.h"
#include "SameSite.h"
#include "StorageNames.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QUrl>

namespace {

// A missing key and a value that is not a string both come back as empty text, so callers check
// the content and not the presence. A number such as 12 sent where "12" is expected also reads as
// empty.
QString Text(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toString();
}

// fromBase64 by default skips characters outside the alphabet instead of failing, so damaged input
// shows only as a wrong length or content. That is why the key, nonce and box sizes are checked
// where they are used.
QByteArray Bytes(const QJsonObject& object, const char* key)
{
    return QByteArray::fromBase64(Text(object, key).toLatin1());
}

QString Base64(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

QJsonObject Failed(const QString& words)
{
    return {{QStringLiteral("ok"), false}, {QStringLiteral("error"), words}};
}

// The returned function holds the vault by reference, so it must not outlive the vault. Here it is
// passed straight into a collection call. The collection supplies the place, which for a new
// bookmark needs an id the caller does not have yet.
BookmarkCollection::Sealing SealingOf(PasswordVault& vault)
{
    return [&vault](const QString& plain, const SealPlace& place) { return vault.Seal(plain, place); };
}

} // namespace

ExtensionRequests::ExtensionRequests(Reaching reach, PairingQuestion ask, QObject* parent)
    : QObject(parent), m_reach(std::move(reach)), m_ask(std::move(ask)),
      m_startedMs(QDateTime::currentMSecsSinceEpoch())
{
}

// Sends its refusals unsealed when no key could be settled on or the message did not pass Opened.
// Once Opened accepts, even an error from Inner travels sealed.
void ExtensionRequests::Answer(const QJsonObject& request, const Reply& reply)
{
    // Asked for on every request, because another collection may have been opened since the last
    // one. This check is also what lets Records, Vault and Pairings dereference the pointers
    // further down without testing them.
    const Reach reach = m_reach();
    if (!reach.records || !reach.vault || !reach.records->IsOpen())
        return reply(Failed(BrowserLinkTexts::CollectionClosed));
    const QString type = Text(request, "type");
    if (type == QStringLiteral("pair"))
        return Pair(request, reply);
    if (type == QStringLiteral("unlock")) {
        // Only a known pairing may bring the prompt up: another program should not pop it at will.
        QByteArray key;
        const ExtensionPairings::KeyState state = Pairings().KeyOf(Text(request, "pairing"), key);
        // Only the state matters on this path, so whatever key KeyOf handed out is wiped at once.
        Wipe(key);
        if (state == ExtensionPairings::KeyState::Unknown)
            return reply(Failed(BrowserLinkTexts::NotPaired));
        if (state == ExtensionPairings::KeyState::Locked && m_unlockPrompt)
            m_unlockPrompt();
        return reply({{QStringLiteral("ok"), true},
                      {QStringLiteral("locked"), state == ExtensionPairings::KeyState::Locked}});
    }
    // An unknown outer type gets the same words as an unknown pairing. UnknownRequest is kept for
    // messages that have been opened.
    if (type != QStringLiteral("sealed"))
        return reply(Failed(BrowserLinkTexts::NotPaired));
    QByteArray key;
    QJsonObject inner;
    const QJsonObject refused = Opened(request, key, inner);
    if (!refused.isEmpty()) {
        // KeyOf may already have filled the key before a later check refused the message, so this
        // path has to wipe it as well.
        Wipe(key);
        return reply(refused);
    }
    QByteArray answer = QJsonDocument(Inner(inner)).toJson(QJsonDocument::Compact);
    // Requests and answers share the pairing's key, and a secretbox nonce must not be used twice
    // under one key. Each answer therefore draws its own 24 random bytes and does not reuse the
    // request's nonce.
    const QByteArray nonce = MessageSeal::RandomBytes(MessageSeal::NonceBytes);
    QByteArray box = MessageSeal::Seal(answer, nonce, key);
    Wipe(key);
    // The answer may hold a password: its plain copy goes once sealed.
    Wipe(answer);
    reply({{QStringLiteral("ok"), true},
           {QStringLiteral("nonce"), Base64(nonce)},
           {QStringLiteral("box"), Base64(box)}});
}

// Starts a pairing and returns, leaving the reply to the callback. The key's size is checked
// before the user is asked, so a malformed request never raises the question.
void ExtensionRequests::Pair(const QJsonObject& request, const Reply& reply)
{
    const QByteArray publicKey = Bytes(request, "publicKey");
    if (publicKey.size() != MessageSeal::PublicKeyBytes)
        return reply(Failed(BrowserLinkTexts::PairingMalformed));
    if (m_asking)
        return reply(Failed(BrowserLinkTexts::PairingPending));
    // These texts come from the request and end up in the question and the stored pairing, so
    // their length is capped before either use.
    const QString browser = Text(request, "browser").left(100);
    const QString extension = Text(request, "extension").left(200);
    // Set before asking, because the callback may run inside m_ask. Setting it afterwards would
    // overwrite the reset in Paired, and every later pairing would be answered as pending.
    m_asking = true;
    m_ask(browser, extension,
          [self = QPointer<ExtensionRequests>(this), publicKey, browser, extension, reply](bool yes) {
              // The user may answer after this object is gone. The guarded pointer is then null,
              // and the callback ends without a reply.
              if (!self)
                  return;
              self->Paired(yes, publicKey, browser, extension, reply);
          });
}

// Second half of a pairing. It stores a new random key under a new id and hands the extension that
// key, boxed for its public key. Both steps must succeed, or nothing is kept.
void ExtensionRequests::Paired(bool yes, const QByteArray& publicKey, const QString& browser,
                               const QString& extension, const Reply& reply)
{
    // Cleared before any return, so a refusal or a failure still leaves room for the next pairing
    // request.
    m_asking = false;
    if (!yes)
        return reply(Failed(BrowserLinkTexts::PairingRefused));
    // The collection may have been closed or replaced while the question was open, so the check
    // made in Answer no longer counts.
    const Reach reach = m_reach();
    if (!reach.records || !reach.vault || !reach.records->IsOpen())
        return reply(Failed(BrowserLinkTexts::CollectionClosed));
    QByteArray key = MessageSeal::RandomBytes(MessageSeal::KeyBytes);
    // No key when libsodium could not start: nothing is stored then.
    const std::optional<QString> id =
        key.size() == MessageSeal::KeyBytes ? Pairings().Add(browser, extension, key) : std::nullopt;
    const std::optional<MessageSeal::BoxedKey> boxed =
        id ? MessageSeal::BoxFor(publicKey, key) : std::nullopt;
    Wipe(key);
    // Covers three failures: no random key, a pairing that could not be stored, and a key that
    // could not be boxed. In the last case the pairing is already stored, though the extension
    // will never receive its key, so it is taken out again.
    if (!boxed) {
        if (id)
            Pairings().Remove(*id);
        return reply(Failed(BrowserLinkTexts::PairingNotStored));
    }
    reply({{QStringLiteral("ok"), true},
           {QStringLiteral("pairing"), *id},
           {QStringLiteral("qavexKey"), Base64(boxed->publicKey)},
           {QStringLiteral("nonce"), Base64(boxed->nonce)},
           {QStringLiteral("box"), Base64(boxed->box)}});
}

// An empty object means the message was accepted, with key and inner filled; anything else is the
// refusal to send. The caller wipes key in both cases. The box is opened before its content is
// parsed, so the time and type are read only from authenticated bytes.
QJsonObject ExtensionRequests::Opened(const QJsonObject& request, QByteArray& key, QJsonObject& inner)
{
    const QString pairing = Text(request, "pairing");
    switch (Pairings().KeyOf(pairing, key)) {
    case ExtensionPairings::KeyState::Found:
        break;
    case ExtensionPairings::KeyState::Unknown:
        return Failed(BrowserLinkTexts::NotPaired);
    case ExtensionPairings::KeyState::Locked: {
        // The extra field lets the extension tell a locked vault from other refusals without
        // comparing the words.
        QJsonObject locked = Failed(BrowserLinkTexts::Locked);
        locked.insert(QStringLiteral("locked"), true);
        return locked;
    }
    case ExtensionPairings::KeyState::Failed:
        return Failed(BrowserLinkTexts::KeyUnreadable);
    }
    const QByteArray nonce = Bytes(request, "nonce");
    std::optional<QByteArray> plain = MessageSeal::Open(Bytes(request, "box"), nonce, key);
    if (!plain)
        return Failed(BrowserLinkTexts::NotAuthentic);
    inner = QJsonDocument::fromJson(*plain).object();
    Wipe(*plain);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Content that is not a JSON object, or has no numeric time, gives 0 here and is refused as
    // expired by the next check.
    const qint64 time = qint64(inner.value(QStringLiteral("time")).toDouble());
    // The seen nonces live only in memory and start empty, so messages dated more than a second
    // before this object was made are refused. The other test applies in both directions, so a
    // clock that runs ahead by over five minutes is refused too.
    if (time < m_startedMs - 1000 || std::abs(now - time) > FreshMs)
        return Failed(BrowserLinkTexts::Expired);
    // The entry is created only after a box has opened under this pairing's key, so made-up
    // pairing ids do not add to the table.
    QHash<QByteArray, qint64>& seen = m_seen[pairing];
    if (seen.contains(nonce))
        return Failed(BrowserLinkTexts::Replayed);
    // Nonces are kept for twice FreshMs because a message's time may lie ahead of this clock. One
    // dated 300000 ms ahead stays acceptable until 600000 ms after it was first seen; dropping its
    // nonce after 300000 would let it in a second time.
    for (auto it = seen.begin(); it != seen.end();)
        it = now - it.value() > 2 * FreshMs ? seen.erase(it) : std::next(it);
    seen.insert(nonce, now);
    return {};
}

// Dispatches a message that Opened has accepted, so the handlers need not check the pairing again.
QJsonObject ExtensionRequests::Inner(const QJsonObject& inner)
{
    const QString type = Text(inner, "type");
    // Getting here took a key that KeyOf could only give with the state Found, so the answer is
    // locked false without asking the vault.
    if (type == QStringLiteral("state"))
        return {{QStringLiteral("ok"), true}, {QStringLiteral("locked"), false}};
    if (type == QStringLiteral("logins"))
        return Logins(inner);
    if (type == QStringLiteral("login"))
        return Login(inner);
    if (type == QStringLiteral("categories")) {
        return {{QStringLiteral("ok"), true},
                {QStringLiteral("categories"),
                 QJsonArray::fromStringList(BookmarkCollection(Records()).Categories())}};
    }
    if (type == QStringLiteral("add") || type == QStringLiteral("saveLogin")) {
        const QJsonObject answer = type == QStringLiteral("add") ? Add(inner) : SaveLogin(inner);
        // Emitted only when something was stored, and before Answer seals and sends the reply, so
        // directly connected slots run first.
        if (answer.value(QStringLiteral("ok")).toBool())
            emit collectionChanged();
        return answer;
    }
    return Failed(BrowserLinkTexts::UnknownRequest);
}

// Lists what the user can choose from. No password is opened here, and a one-time code is only
// announced by hasCode; Login delivers the secrets for a single id.
QJsonObject ExtensionRequests::Logins(const QJsonObject& inner)
{
    const QUrl page(Text(inner, "url"));
    if (page.scheme() != QStringLiteral("http") && page.scheme() != QStringLiteral("https"))
        return Failed(BrowserLinkTexts::NotAWebPage);
    QJsonArray logins;
    for (const BookmarkCollection::SiteBookmark& bookmark :
         BookmarkCollection(Records()).LoginsOfSite(page.toString())) {
        if (!IsSameSite(QUrl(bookmark.address), page))
            continue;
        // The id travels as text because JavaScript numbers are exact only up to 2^53:
        // 9007199254740993 would come back as 9007199254740992 and name another record.
        logins.append(QJsonObject{{QStringLiteral("id"), QString::number(bookmark.id)},
                                  {QStringLiteral("name"), bookmark.name},
                                  {QStringLiteral("account"), bookmark.account},
                                  {QStringLiteral("hasCode"), bookmark.hasOtpSecret}});
    }
    return {{QStringLiteral("ok"), true}, {QStringLiteral("logins"), logins}};
}

// Returns the plain password and the field ids for filling one login, after checking the
// bookmark's address against the tab's current one.
QJsonObject ExtensionRequests::Login(const QJsonObject& inner)
{
    const qint64 id = Text(inner, "id").toLongLong();
    const std::optional<BookmarkRecord> bookmark = BookmarkCollection(Records()).Read(id);
    if (!bookmark)
        return Failed(BrowserLinkTexts::NoSuchBookmark);
    // Looked at again at the moment of filling: the tab may have gone elsewhere since the list.
    if (!IsSameSite(QUrl(bookmark->address), QUrl(Text(inner, "url"))))
        return Failed(BrowserLinkTexts::NotThisSite);
    VaultError error = VaultError::None;
    // The place names the column, the record and its address, and has to be the one the password
    // was sealed with.
    std::optional<QString> password =
        Vault().Open(bookmark->password, {Columns::Password, id, bookmark->address}, &error);
    if (!password)
        return Failed(error == VaultError::Locked ? BrowserLinkTexts::Locked
                                                  : BrowserLinkTexts::PasswordUnreadable);
    QJsonObject answer{{QStringLiteral("ok"), true},
                       {QStringLiteral("account"), bookmark->account},
                       {QStringLiteral("password"), *password},
                       {QStringLiteral("accountId"), bookmark->accountId},
                       {QStringLiteral("passwordId"), bookmark->passwordId},
                       {QStringLiteral("idType"), bookmark->idType},
                       {QStringLiteral("buttonId"), bookmark->buttonId},
                       {QStringLiteral("buttonIdType"), bookmark->buttonIdType},
                       {QStringLiteral("controlType"), bookmark->controlType}};
    WipeText(*password);
    // The code is an extra: if its secret cannot be opened or parsed, the login is still answered,
    // just without code and codeSeconds.
    if (!bookmark->otpSecret.isEmpty()) {
        std::optional<QString> secretText =
            Vault().Open(bookmark->otpSecret, {Columns::OtpSecret, id, bookmark->address}, &error);
        const std::optional<OtpSecret> secret = secretText ? OtpSecret::Parse(*secretText) : std::nullopt;
        if (secretText)
            WipeText(*secretText);
        if (secret) {
            // One reading of the clock serves both values. With two readings, a period ending in
            // between would pair the old code with the new period's full remaining time.
            const qint64 now = OneTimeCode::Now();
            answer.insert(QStringLiteral("code"), OneTimeCode::At(*secret, now));
            answer.insert(QStringLiteral("codeSeconds"), OneTimeCode::SecondsLeft(*secret, now));
        }
    }
    return answer;
}

QJsonObject ExtensionRequests::Add(const QJsonObject& inner)
{
    BookmarkRecord bookmark;
    bookmark.name = Text(inner, "title").trimmed();
    bookmark.address = Text(inner, "url");
    bookmark.category = Text(inner, "category").trimmed();
    // A page without a title, or with only spaces in it, is listed under its address.
    if (bookmark.name.isEmpty())
        bookmark.name = bookmark.address;
    BookmarkCollection collection(Records());
    const BookmarkCollection::Outcome outcome = collection.Add(bookmark);
    if (!outcome.Done())
        return Failed(outcome.words);
    // Comes after the outcome check, so a refused bookmark does not leave a new category behind.
    collection.EnsureCategory(bookmark.category);
    return {{QStringLiteral("ok"), true}, {QStringLiteral("id"), QString::number(outcome.id)}};
}

// Stores a login by address. A bookmark that already has this address gets only the account and
// password, and the title and category sent along are ignored; otherwise a new bookmark is made
// from all of them.
QJsonObject ExtensionRequests::SaveLogin(const QJsonObject& inner)
{
    BookmarkCollection collection(Records());
    const QString address = Text(inner, "url");
    BookmarkCollection::LoginFields login;
    login.account = Text(inner, "account");
    login.password = Text(inner, "password");
    BookmarkCollection::Outcome outcome;
    if (const std::optional<qint64> id = collection.IdOf(address)) {
        outcome = collection.SaveLogin(*id, login, SealingOf(Vault()));
    } else {
        BookmarkRecord bookmark;
        bookmark.name = Text(inner, "title").trimmed().isEmpty() ? address : Text(inner, "title").trimmed();
        bookmark.address = address;
        bookmark.category = Text(inner, "category").trimmed();
        bookmark.account = login.account;
        bookmark.password = login.password;
        outcome = collection.Add(bookmark, SealingOf(Vault()));
        WipeText(bookmark.password);
        if (outcome.Done())
            collection.EnsureCategory(bookmark.category);
    }
    WipeText(login.password);
    // A failure that brings no words of its own is reported as a locked vault.
    if (!outcome.Done())
        return Failed(outcome.words.isEmpty() ? BrowserLinkTexts::Locked : outcome.words);
    return {{QStringLiteral("ok"), true}, {QStringLiteral("id"), QString::number(outcome.id)}};
}
