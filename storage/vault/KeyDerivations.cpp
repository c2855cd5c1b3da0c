/*
 * Turns a password and salt into a key with Argon2id, either in place or on a thread of its own.
 * Derive picks the way, hands the thread a copy of the password and polls for the result through
 * the waiter. Thread and caller share the result under a mutex, and a separate flag tells later
 * calls which threads can be joined without a long wait.
 */
#include "KeyDerivations.h"

#include "SealedText.h"

#include <sodium.h>

#include <QCoreApplication>
#include <QThread>

#include <mutex>

namespace {

std::optional<SecretBytes> DeriveNow(const SecretBytes& password, const QByteArray& salt,
                                     PrimaryPasswordCost cost)
{
    // crypto_pwhash reads exactly this many salt bytes, so a shorter array must be turned away
    // before its pointer is passed on.
    if (salt.size() != crypto_pwhash_SALTBYTES || !CryptoReady())
        return std::nullopt;
    SecretBytes key(SealKeySize);
    // An empty password still needs somewhere to point.
    static const char none = 0;
    const char* text = password.IsEmpty() ? &none : reinterpret_cast<const char*>(password.Data());
    const int failed = key.IsEmpty() ? -1
                                     : crypto_pwhash(key.Data(), key.Size(), text, quint64(password.Size()),
                                                     reinterpret_cast<const unsigned char*>(salt.constData()),
                                                     cost.operations, std::size_t(cost.memory),
                                                     crypto_pwhash_ALG_ARGON2ID13);
    if (failed != 0)
        return std::nullopt;
    return key;
}

SecretBytes Utf8Secret(const QString& text)
{
    QByteArray utf8 = text.toUtf8();
    SecretBytes bytes = SecretBytes::CopyOf(reinterpret_cast<const unsigned char*>(utf8.constData()),
                                            std::size_t(utf8.size()));
    // The UTF-8 buffer is a second copy of the password, so it is wiped once the bytes are copied;
    // the caller's QString is left as it is.
    Wipe(utf8);
    return bytes;
}

} // namespace

PrimaryPasswordCost PrimaryPasswordCost::Moderate()
{
    return {crypto_pwhash_OPSLIMIT_MODERATE, crypto_pwhash_MEMLIMIT_MODERATE};
}

bool PrimaryPasswordCost::IsSane() const
{
    // With libsodium's Argon2id limits (1 at least, 4 for sensitive) 1 to 16 operations pass, and
    // 17 do not.
    return operations >= crypto_pwhash_OPSLIMIT_MIN && operations <= 4 * crypto_pwhash_OPSLIMIT_SENSITIVE &&
           memory >= crypto_pwhash_MEMLIMIT_MIN && memory <= crypto_pwhash_MEMLIMIT_SENSITIVE;
}

bool PrimaryPasswordCost::IsAboveOurs() const
{
    const PrimaryPasswordCost ours = Moderate();
    return operations > ours.operations || memory > ours.memory;
}

KeyDerivations::~KeyDerivations()
{
    // A derivation given up still runs to its end: it is waited for, not cut off.
    for (Derivation& derivation : m_derivations)
        derivation.thread.join();
}

std::optional<SecretBytes> KeyDerivations::Derive(const QString& password, const QByteArray& salt,
                                                  PrimaryPasswordCost cost, const Waiter& waiter,
                                                  bool& cancelled)
{
    SecretBytes text = Utf8Secret(password);
    if (!waiter || QThread::currentThread() != QCoreApplication::instance()->thread()) {
        return DeriveNow(text, salt, cost);
    }
    // Argon2 takes most of a second and a quarter of a gigabyte by design: beside the window, which
    // stays live and shows progress, and 取消 gives it up.
    struct Shared {
        std::mutex mutex;
        bool done = false;
        std::optional<SecretBytes> key;
    };
    // Owned by the thread and this call together: after a cancel the thread still has somewhere to
    // write its key.
    auto shared = std::make_shared<Shared>();
    // Those given up earlier and ended since are let go of.
    std::erase_if(m_derivations, [](Derivation& earlier) {
        // The flag is the last thing a thread sets, so this join returns almost at once and the
        // window does not freeze.
        if (!*earlier.done)
            return false;
        earlier.thread.join();
        return true;
    });
    auto ended = std::make_shared<std::atomic<bool>>(false);
    m_derivations.push_back(
        {ended, std::thread([shared, ended, text = std::move(text), salt, cost]() mutable {
             std::optional<SecretBytes> key = DeriveNow(text, salt, cost);
             text = SecretBytes();
             {
                 const std::lock_guard lock(shared->mutex);
                 shared->key = std::move(key);
                 shared->done = true;
             }
             *ended = true;
         })});
    const bool finished = waiter([shared] {
        const std::lock_guard lock(shared->mutex);
        return shared->done;
    });
    if (!finished) {
        cancelled = true;
        return std::nullopt;
    }
    // The key is moved out under the lock, and the reset drops the emptied value that a moved-from
    // optional still holds.
    const std::lock_guard lock(shared->mutex);
    std::optional<SecretBytes> key = std::move(shared->key);
    shared->key.reset();
    return key;
}
