#pragma once

#include "ExtensionPairings.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QObject>

#include <functional>

class PasswordVault;
class RecordTable;

// What qavex answers the browser extension. An extension not paired gets nothing but "未配对"; a
// pairing is made only when the user says yes in qavex. Every later message is a secretbox under the
// pairing's key, with a nonce never seen before and a time within minutes of now; so is each answer.
// The logins offered are those of the tab's own site, by the rules the built-in browser fills by.
class ExtensionRequests : public QObject {
    Q_OBJECT
public:
    using Reply = std::function<void(const QJsonObject& answer)>;
    // Asks the user whether the extension may pair, answering through `decided` when they have.
    using PairingQuestion = std::function<void(const QString& browser, const QString& extension,
                                               std::function<void(bool)> decided)>;

    // The collection open at the moment, and its vault; the window may open another meanwhile.
    struct Reach {
        RecordTable* records = nullptr;
        PasswordVault* vault = nullptr;
    };
    using Reaching = std::function<Reach()>;

    ExtensionRequests(Reaching reach, PairingQuestion ask, QObject* parent = nullptr);

    // Answers `request` through `reply`, now or once the user has decided.
    void Answer(const QJsonObject& request, const Reply& reply);
    // Called when the user asks, from the extension, for qavex's primary-password prompt.
    void SetUnlockPrompt(std::function<void()> prompt) { m_unlockPrompt = std::move(prompt); }

signals:
    // A bookmark was added or given a login.
    void collectionChanged();

public:
    // How far a message's time may be from qavex's clock.
    static constexpr qint64 FreshMs = 5 * 60 * 1000;

private:
    void Pair(const QJsonObject& request, const Reply& reply);
    void Paired(bool yes, const QByteArray& publicKey, const QString& browser, const QString& extension,
                const Reply& reply);
    QJsonObject Opened(const QJsonObject& request, QByteArray& key, QJsonObject& inner);
    QJsonObject Inner(const QJsonObject& inner);
    QJsonObject Logins(const QJsonObject& inner);
    QJsonObject Login(const QJsonObject& inner);
    QJsonObject Add(const QJsonObject& inner);
    QJsonObject SaveLogin(const QJsonObject& inner);

    RecordTable& Records() const { return *m_reach().records; }
    PasswordVault& Vault() const { return *m_reach().vault; }
    ExtensionPairings Pairings() const { return ExtensionPairings(Records(), Vault()); }

    Reaching m_reach;
    PairingQuestion m_ask;
    std::function<void()> m_unlockPrompt;
    bool m_asking = false;
    // The nonces of each pairing's messages within the time a message stays fresh, with their
    // times; older ones are refused by their time anyway.
    QHash<QString, QHash<QByteArray, qint64>> m_seen;
    // A message from before qavex started could have been seen by the qavex before it.
    qint64 m_startedMs;
};
