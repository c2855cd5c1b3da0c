/*
 * Runs the extension's requests against a real collection file and vault, from pairing through
 * sealed messages to the logins, passwords and bookmarks they reach. Each test starts from the
 * fresh file that init() fills. A test pairs first, which gives m_extension the key that
 * AskSealed() then uses to seal the request and open the answer. Ask() sends a request as it is
 * and is used where a refusal is expected outside any box. The user's decision on pairing is
 * played by m_sayYes.
 */
#include "ExtensionRequests.h"
#include "BookmarkCollection.h"
#include "BrowserLinkTexts.h"
#include "DatabaseFile.h"
#include "ExtensionPairings.h"
#include "MessageSeal.h"
#include "PasswordVault.h"
#include "RecordTable.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <sodium.h>

namespace {

QString Base64(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

// A missing key gives an empty array, not an error, so an answer that carries only an error
// reaches the opening functions as empty fields.
QByteArray Bytes(const QJsonObject& object, const char* key)
{
    return QByteArray::fromBase64(object.value(QLatin1String(key)).toString().toLatin1());
}

// The extension's side, as the extension does it: its key pair, the pairing it was given, its
// messages sealed under the pairing's key.
struct Extension {
    // Each construction makes a new key pair and leaves the pairing and its key empty. The arrays
    // are sized first because libsodium writes straight into them.
    Extension()
    {
        publicKey.resize(crypto_box_PUBLICKEYBYTES);
        secretKey.resize(crypto_box_SECRETKEYBYTES);
        crypto_box_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                           reinterpret_cast<unsigned char*>(secretKey.data()));
    }
    QJsonObject PairRequest() const
    {
        return {{"type", "pair"},
                {"browser", "Chromium"},
                {"extension", "qavex@test"},
                {"publicKey", Base64(publicKey)}};
    }
    // Opens the pairing's key with the secret half of the pair whose public half went out in
    // PairRequest(). When the box does not open, the key is left empty and the result is false,
    // though the pairing name is already replaced.
    bool TakePairing(const QJsonObject& answer)
    {
        pairing = answer.value("pairing").toString();
        const auto opened = MessageSeal::OpenBoxed(
            {Bytes(answer, "qavexKey"), Bytes(answer, "nonce"), Bytes(answer, "box")}, secretKey);
        key = opened.value_or(QByteArray());
        return opened.has_value();
    }
    // The time goes inside the box, where it cannot be changed without the key; a test passes an
    // older one to make a stale message. Each call draws a new nonce, so sealing the same request
    // twice gives two different messages, and only sending the same returned object twice is a
    // replay.
    QJsonObject Sealed(QJsonObject inner, qint64 time = QDateTime::currentMSecsSinceEpoch()) const
    {
        inner.insert("time", double(time));
        const QByteArray nonce = MessageSeal::RandomBytes(MessageSeal::NonceBytes);
        return {{"type", "sealed"},
                {"pairing", pairing},
                {"nonce", Base64(nonce)},
                {"box", Base64(MessageSeal::Seal(QJsonDocument(inner).toJson(), nonce, key))}};
    }
    // The answer inside a sealed one; the answer itself when it came unsealed.
    QJsonObject Opened(const QJsonObject& answer) const
    {
        if (!answer.contains("box"))
            return answer;
        const auto plain = MessageSeal::Open(Bytes(answer, "box"), Bytes(answer, "nonce"), key);
        // A box that does not open becomes a marked object with no "ok" or "error" in it, so it
        // cannot pass for an answer from qavex.
        return plain ? QJsonDocument::fromJson(*plain).object() : QJsonObject{{"unopened", true}};
    }
    QByteArray publicKey, secretKey, key;
    QString pairing;
};

} // namespace

// qavex's answers to the extension, on a real collection file with its vault.
class ExtensionRequestsTest : public QObject {
    Q_OBJECT

    QJsonObject Ask(const QJsonObject& request)
    {
        // The "none" mark stays when no reply is given. The reply writes to this local variable,
        // so it has to be given before Answer() returns.
        QJsonObject answer{{"none", true}};
        m_requests->Answer(request, [&answer](const QJsonObject& given) { answer = given; });
        // Only the error outside a box is kept, for the QVERIFY2 messages of the pairing step; an
        // error inside a sealed answer is not visible here.
        m_lastError = answer.value("error").toString();
        return answer;
    }
    QJsonObject AskSealed(const QJsonObject& inner)
    {
        return m_extension.Opened(Ask(m_extension.Sealed(inner)));
    }

private slots:
    // Qt Test calls this before each test function and each data row, so pairings, bookmarks and
    // protection set by one never reach the next. The order matters: the table is opened before
    // the vault is built on it.
    void init()
    {
        QVERIFY(m_dir.isValid());
        const QString path = m_dir.filePath(QStringLiteral("qavex.mdb"));
        QFile::remove(path);
        QVERIFY(CreateDatabaseFile(path));
        m_records = std::make_unique<RecordTable>();
        QVERIFY(m_records->Open(path));
        m_vault = std::make_unique<PasswordVault>(*m_records);
        m_requests = std::make_unique<ExtensionRequests>(
            [this] {
                // The pointers are read at each call, not kept, so a test can put a new vault in
                // m_vault and the same m_requests goes on with it.
                return ExtensionRequests::Reach{m_records.get(), m_vault.get()};
            },
            [this](const QString& browser, const QString&, std::function<void(bool)> decided) {
                // Records that the user was asked and decides at once, which lets Ask() have its
                // answer on return.
                m_asked.append(browser);
                decided(m_sayYes);
            });
        m_asked.clear();
        m_sayYes = true;
        m_extension = Extension();
        BookmarkCollection collection(*m_records);
        collection.EnsureCategory(QStringLiteral("工作"));
        // Two bookmarks share example.cn under different hosts, one has the same host on port
        // 8443, one is a tenant of github.io, and one is an unrelated site. The rows of
        // logins_data() rely on these addresses and on their order.
        for (const auto& [name, address, account] :
             {std::tuple{"邮箱", "https://mail.example.cn/login", "zhang"},
              {"论坛", "https://bbs.example.cn/", "li"},
              {"我的页面", "https://mine.github.io/", "wang"},
              {"别处", "https://other.cn/", "zhao"},
              {"端口", "https://mail.example.cn:8443/", "qian"}}) {
            BookmarkRecord bookmark;
            bookmark.name = name;
            bookmark.address = address;
            bookmark.category = QStringLiteral("工作");
            bookmark.account = account;
            bookmark.password = QStringLiteral("密码-") + account;
            QVERIFY(collection
                        .Add(bookmark,
                             [](const QString& plain, const SealPlace&) { return std::optional(plain); })
                        .Done());
        }
    }

    // Nothing but 未配对 before the user said yes; no answers nothing and keeps nothing.
    void unpairedOrRefusedGetsNothing()
    {
        const QJsonObject inner{{"type", "logins"}, {"url", "https://mail.example.cn/"}};
        QCOMPARE(Ask(inner).value("error").toString(), BrowserLinkTexts::NotPaired);
        // A pairing name qavex never gave out gets the same error as an unsealed request, so the
        // answer does not tell the two apart.
        m_extension.pairing = QStringLiteral("made-up");
        m_extension.key = MessageSeal::RandomBytes(32);
        QCOMPARE(Ask(m_extension.Sealed(inner)).value("error").toString(), BrowserLinkTexts::NotPaired);
        m_sayYes = false;
        const QJsonObject refused = Ask(m_extension.PairRequest());
        // Exactly one entry: the two requests before did not bring up the question, only the
        // pairing request did.
        QCOMPARE(m_asked, QStringList{"Chromium"});
        QCOMPARE(refused.value("error").toString(), BrowserLinkTexts::PairingRefused);
        QVERIFY(!refused.contains("box") && !refused.contains("pairing"));
        QVERIFY(ExtensionPairings(*m_records, *m_vault).All().isEmpty());
    }

    void logins_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QStringList>("accounts");
        // A login is offered when scheme, port and site all match. mail.example.cn and
        // bbs.example.cn are one site, so both give zhang and li; qian is left out there because
        // its bookmark is on 8443. Since github.io is a shared suffix, each name under it is a
        // site of its own, and example.cn.evil.com belongs to evil.com.
        QTest::newRow("the bookmark's own page")
            << "https://mail.example.cn/inbox" << QStringList{"zhang", "li"};
        QTest::newRow("the same site") << "https://bbs.example.cn/x" << QStringList{"zhang", "li"};
        QTest::newRow("http, the bookmarks https") << "http://bbs.example.cn/" << QStringList{};
        QTest::newRow("another port") << "https://mail.example.cn:8443/x" << QStringList{"qian"};
        QTest::newRow("a tenant of a shared suffix") << "https://mine.github.io/a" << QStringList{"wang"};
        QTest::newRow("another tenant of it") << "https://evil.github.io/" << QStringList{};
        QTest::newRow("another site") << "https://example.com/" << QStringList{};
        QTest::newRow("a look-alike") << "https://example.cn.evil.com/" << QStringList{};
        QTest::newRow("not a web page") << "file:///etc/passwd" << QStringList{};
    }

    // Paired, the tab's own site gets its logins (names and accounts only), no other site any.
    void logins()
    {
        QFETCH(QString, tab);
        QFETCH(QStringList, accounts);
        QVERIFY2(m_extension.TakePairing(Ask(m_extension.PairRequest())), qPrintable(m_lastError));
        const QJsonObject answer = AskSealed({{"type", "logins"}, {"url", tab}});
        QStringList got;
        for (const QJsonValue& login : answer.value("logins").toArray()) {
            QVERIFY(!login.toObject().contains("password"));
            got.append(login.toObject().value("account").toString());
        }
        QCOMPARE(got, accounts);
        // A web page without logins is still a successful answer with an empty list; only the
        // file: row is refused.
        QCOMPARE(answer.value("ok").toBool(), tab.startsWith("http"));
    }

    // The password of the one login chosen, and only for a tab of its site at that moment.
    void passwordOfTheChosenLoginOnly()
    {
        QVERIFY2(m_extension.TakePairing(Ask(m_extension.PairRequest())), qPrintable(m_lastError));
        const QJsonArray logins =
            AskSealed({{"type", "logins"}, {"url", "https://mail.example.cn/"}}).value("logins").toArray();
        // The first login is zhang's, in the order init() added them.
        const QString id = logins.at(0).toObject().value("id").toString();
        const QJsonObject login =
            AskSealed({{"type", "login"}, {"id", id}, {"url", "https://mail.example.cn/"}});
        QCOMPARE(login.value("password").toString(), QStringLiteral("密码-zhang"));
        // other.cn has a bookmark of its own, so the refusal comes from the id not belonging to
        // the tab's site, not from the site being unknown.
        const QJsonObject elsewhere =
            AskSealed({{"type", "login"}, {"id", id}, {"url", "https://other.cn/"}});
        QCOMPARE(elsewhere.value("error").toString(), BrowserLinkTexts::NotThisSite);
        QVERIFY(!elsewhere.contains("password"));
    }

    // A message seen before, changed, from long ago or sealed with another key is refused.
    void messagesThatAreNotFreshAndOursAreRefused()
    {
        QVERIFY2(m_extension.TakePairing(Ask(m_extension.PairRequest())), qPrintable(m_lastError));
        const QJsonObject message = m_extension.Sealed({{"type", "categories"}});
        QCOMPARE(m_extension.Opened(Ask(message)).value("categories").toArray(), QJsonArray{"工作"});
        // The very same object again, nonce included. This and the refusals below are read
        // straight from Ask(), as they come outside a box.
        QCOMPARE(Ask(message).value("error").toString(), BrowserLinkTexts::Replayed);
        QJsonObject changed = m_extension.Sealed({{"type", "categories"}});
        QByteArray box = Bytes(changed, "box");
        // One flipped bit in the last byte is enough, as the authenticator covers the whole box.
        // The message has its own nonce and was not sent before, so it is not taken for a replay.
        box[box.size() - 1] = char(box[box.size() - 1] ^ 1);
        changed.insert("box", Base64(box));
        QCOMPARE(Ask(changed).value("error").toString(), BrowserLinkTexts::NotAuthentic);
        // One second beyond the allowed age, while the box itself is properly sealed, so only the
        // time can be the reason.
        const qint64 long_ago = QDateTime::currentMSecsSinceEpoch() - ExtensionRequests::FreshMs - 1000;
        QCOMPARE(Ask(m_extension.Sealed({{"type", "categories"}}, long_ago)).value("error").toString(),
                 BrowserLinkTexts::Expired);
        // The copy keeps the valid pairing name and changes only the key, so the pairing is found
        // but the box fails; an unknown name would give NotPaired instead.
        Extension stranger = m_extension;
        stranger.key = MessageSeal::RandomBytes(32);
        QCOMPARE(Ask(stranger.Sealed({{"type", "categories"}})).value("error").toString(),
                 BrowserLinkTexts::NotAuthentic);
    }

    // Adding the tab's page goes through 添加's checks; a login typed by hand is kept in its bookmark.
    void addingAPageAndSavingALogin()
    {
        QVERIFY2(m_extension.TakePairing(Ask(m_extension.PairRequest())), qPrintable(m_lastError));
        // The category 收藏 is not among those init() makes; adding the page has to create it, which
        // the last check confirms.
        const QJsonObject added = AskSealed(
            {{"type", "add"}, {"title", "新页面"}, {"url", "https://new.cn/a"}, {"category", "收藏"}});
        QVERIFY2(added.value("ok").toBool(), qPrintable(added.value("error").toString()));
        // Sealed anew, so it is no replay: the refusal is for the page already being there, and it
        // must come with a reason.
        const QJsonObject again = AskSealed(
            {{"type", "add"}, {"title", "新页面"}, {"url", "https://new.cn/a"}, {"category", "收藏"}});
        QVERIFY(!again.value("ok").toBool() && !again.value("error").toString().isEmpty());
        const QJsonObject saved = AskSealed(
            {{"type", "saveLogin"}, {"url", "https://new.cn/a"}, {"account", "sun"}, {"password", "新密码"}});
        QVERIFY2(saved.value("ok").toBool(), qPrintable(saved.value("error").toString()));
        // The id travels as text in the JSON and is turned back into a number here. saveLogin was
        // given only the address, so this row shows that it found the right bookmark.
        const std::optional<BookmarkRecord> row =
            BookmarkCollection(*m_records).Read(added.value("id").toString().toLongLong());
        QVERIFY(row);
        QCOMPARE(row->category, QStringLiteral("收藏"));
        QCOMPARE(row->account, QStringLiteral("sun"));
        QCOMPARE(row->password, QStringLiteral("新密码"));
        QVERIFY(BookmarkCollection(*m_records).CategoryExists(QStringLiteral("收藏")));
    }

    // Under a primary password the pairing key is sealed with the passwords; a vault not unlocked
    // says so, and the key opens again once it is.
    void pairingKeyIsSealedWithThePasswords()
    {
        m_vault->SetPrimaryPasswordCost({1, 8192});
        // Protection is switched on before pairing, so the pairing key is sealed from the first
        // time it is stored.
        QCOMPARE(m_vault->SwitchTo(PasswordProtection::PrimaryPassword, QStringLiteral("主密码一二三")),
                 VaultError::None);
        QVERIFY2(m_extension.TakePairing(Ask(m_extension.PairRequest())), qPrintable(m_lastError));
        const QList<QStringList> stored =
            m_records->ReadRows(QStringLiteral("浏览器扩展"), {QStringLiteral("配对密钥")}, {});
        QCOMPARE(stored.size(), 1);
        QVERIFY(!stored[0][0].contains(Base64(m_extension.key)));
        // A new vault on the same table has not been given the primary password, as after a
        // restart of the program.
        m_vault = std::make_unique<PasswordVault>(*m_records);
        const QJsonObject locked = Ask(m_extension.Sealed({{"type", "state"}}));
        QCOMPARE(locked.value("error").toString(), BrowserLinkTexts::Locked);
        // The separate flag lets the extension tell a locked vault from other errors without
        // comparing texts.
        QVERIFY(locked.value("locked").toBool());
        QCOMPARE(m_vault->Unlock(QStringLiteral("主密码一二三")), VaultError::None);
        QCOMPARE(AskSealed({{"type", "state"}}).value("ok").toBool(), true);
        // Protection taken off: the key is stored plain again and still opens.
        QCOMPARE(m_vault->SwitchTo(PasswordProtection::None), VaultError::None);
        QCOMPARE(AskSealed({{"type", "categories"}}).value("ok").toBool(), true);
    }

private:
    QTemporaryDir m_dir;
    // Declared in the order they depend on each other: members are destroyed in reverse, so the
    // requests go before the vault and the vault before its table.
    std::unique_ptr<RecordTable> m_records;
    std::unique_ptr<PasswordVault> m_vault;
    std::unique_ptr<ExtensionRequests> m_requests;
    Extension m_extension;
    // The browser names the user was asked about, in order; emptied for each test.
    QStringList m_asked;
    bool m_sayYes = true;
    QString m_lastError;
};

QTEST_GUILESS_MAIN(ExtensionRequestsTest)
#include "ExtensionRequestsTest.moc"
