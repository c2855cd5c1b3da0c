/*
 * Compares qavex's sealing with stored vectors, first for messages under a shared key, then for
 * the box that carries the pairing key. Fixed nonces and keys make the output repeatable; where
 * MessageSeal picks its own, the box can only be opened again and compared with another.
 */
#include "MessageSeal.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// The boxes of qavex's end against those the extension's own crypto (tweetnacl) made of the same
// keys, nonces and messages (data/make_vectors.js): byte for byte, both ways.
class MessageSealTest : public QObject {
    Q_OBJECT

    static QByteArray Field(const QJsonObject& object, const char* key)
    {
        return QByteArray::fromBase64(object.value(QLatin1String(key)).toString().toLatin1());
    }

private slots:
    void initTestCase()
    {
        QFile file(QStringLiteral(QAVEX_VECTORS));
        QVERIFY(file.open(QIODevice::ReadOnly));
        m_vectors = QJsonDocument::fromJson(file.readAll()).object();
        // Unreadable JSON gives an empty object, and every field taken from it would then be empty
        // too.
        QVERIFY(!m_vectors.isEmpty());
    }

    void secretboxAsTheExtensionMakesIt()
    {
        const QJsonObject v = m_vectors.value(QStringLiteral("secretbox")).toObject();
        QCOMPARE(MessageSeal::Seal(Field(v, "message"), Field(v, "nonce"), Field(v, "key")), Field(v, "box"));
        QCOMPARE(MessageSeal::Open(Field(v, "box"), Field(v, "nonce"), Field(v, "key")), Field(v, "message"));
        QByteArray changed = Field(v, "box");
        // The first 16 bytes are the authenticator, so byte 20 is in the encrypted text; changing
        // it must still be noticed.
        changed[20] = char(changed[20] ^ 1);
        QVERIFY(!MessageSeal::Open(changed, Field(v, "nonce"), Field(v, "key")));
        // A nonce one byte short of the 24 needed has to be refused before libsodium reads past
        // its end.
        QVERIFY(!MessageSeal::Open(Field(v, "box"), Field(v, "nonce").left(23), Field(v, "key")));
    }

    void pairingKeyBoxAsTheExtensionOpensIt()
    {
        const QJsonObject v = m_vectors.value(QStringLiteral("box")).toObject();
        QCOMPARE(MessageSeal::BoxWith(Field(v, "message"), Field(v, "nonce"), Field(v, "extensionPublic"),
                                      Field(v, "qavexSecret")),
                 Field(v, "box"));
        const MessageSeal::BoxedKey boxed{Field(v, "qavexPublic"), Field(v, "nonce"), Field(v, "box")};
        QCOMPARE(MessageSeal::OpenBoxed(boxed, Field(v, "extensionSecret")), Field(v, "message"));
        // A key pair of the moment each time: the same key never travels the same way twice.
        const QByteArray key = MessageSeal::RandomBytes(MessageSeal::KeyBytes);
        const auto first = MessageSeal::BoxFor(Field(v, "extensionPublic"), key);
        const auto second = MessageSeal::BoxFor(Field(v, "extensionPublic"), key);
        // The same key boxed twice must differ in both the public key sent along and the box.
        QVERIFY(first && second && first->publicKey != second->publicKey && first->box != second->box);
        QCOMPARE(MessageSeal::OpenBoxed(*first, Field(v, "extensionSecret")), key);
    }

private:
    QJsonObject m_vectors;
};

QTEST_GUILESS_MAIN(MessageSealTest)
#include "MessageSealTest.moc"
