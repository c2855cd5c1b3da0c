#pragma once

#include "SecretBytes.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

// Argon2id cost of turning a primary password into a key. Stored with the collection, so a cheaper
// or dearer choice later still opens what was sealed before.
struct PrimaryPasswordCost {
    quint64 operations;
    quint64 memory; // bytes
    static PrimaryPasswordCost Moderate();
    // Within what qavex writes, with room: a copied file cannot make a run derive for hours.
    bool IsSane() const;
    // Above what qavex itself writes (Moderate): a file changed by someone else.
    bool IsAboveOurs() const;
};

// Keys derived from a primary password (Argon2id, libsodium). Asked on the window's thread with a
// waiter, the derivation runs beside it so that the window stays live and 取消 gives it up; one
// given up runs on to its end and is joined when these go, never cut off.
class KeyDerivations {
public:
    // Waits for `finished` while the windows stay live (progress, 取消); false when the user gave up.
    using Waiter = std::function<bool(const std::function<bool()>& finished)>;

    KeyDerivations() = default;
    ~KeyDerivations();
    KeyDerivations(const KeyDerivations&) = delete;
    KeyDerivations& operator=(const KeyDerivations&) = delete;

    // Without a waiter, or off the window's thread, derived where it is asked for. None when
    // libsodium failed or, with `cancelled` set, when the user gave up waiting.
    std::optional<SecretBytes> Derive(const QString& password, const QByteArray& salt,
                                      PrimaryPasswordCost cost, const Waiter& waiter, bool& cancelled);

private:
    struct Derivation {
        std::shared_ptr<std::atomic<bool>> done;
        std::thread thread;
    };
    std::vector<Derivation> m_derivations;
};
