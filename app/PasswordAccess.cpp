/*
 * Stands between the windows and the PasswordVault: it unlocks the vault when a password is
 * needed, asks for the primary password through RuntimeServices, and turns a VaultError into a
 * message. Reveal and Seal call Unlock themselves when they need it; ReadyToSeal lets a caller do
 * so beforehand. The outcome stays in m_declined and m_lastError, which Unlock clears at its
 * start, so they are to be read before the next call.
 */
#include "PasswordAccess.h"

#include "FailureExplanation.h"

#include "MessageStyle.h"
#include "PasswordTexts.h"
#include "RuntimeServices.h"
#include "SealedText.h"

// Only references and a plain pointer are kept: the vault, the services and the owner window must
// outlive this object.
PasswordAccess::PasswordAccess(PasswordVault& vault, RuntimeServices& services, QWidget* owner)
    : m_vault(vault), m_services(services), m_owner(owner)
{
}

namespace {

// A mistyped primary password is asked again, a few times.
constexpr int PrimaryPasswordTries = 3;

} // namespace

// Makes up to three rounds with a primary password and a single one otherwise, where typed stays
// empty. Only WrongPassword leads to another round; success or a different error leaves the loop
// at once.
bool PasswordAccess::Unlock(Asking asking)
{
    // Cleared before the early return, so an already unlocked vault does not show the outcome of
    // an earlier call.
    m_declined = false;
    m_lastError = VaultError::None;
    if (m_vault.IsUnlocked())
        return true;
    const bool primary = m_vault.Protection() == PasswordProtection::PrimaryPassword;
    VaultError error = VaultError::None;
    for (int attempt = 0; attempt < (primary ? PrimaryPasswordTries : 1); ++attempt) {
        QString typed;
        if (primary) {
            const QString& prompt =
                attempt == 0 ? PasswordTexts::PrimaryPasswordPrompt : PasswordTexts::PrimaryPasswordAgain;
            // Quiet ends here before any prompt and counts as declined, with m_lastError still
            // None. A user who gives up after a mistyped password leaves the same way, and no
            // message follows.
            if (asking == Asking::Quiet ||
                !m_services.AskPassword(prompt, PasswordTexts::PrimaryPasswordTitle, typed, m_owner)) {
                m_declined = true;
                return false;
            }
        }
        // The key is derived beside the window, which shows progress while it lasts.
        error = m_vault.Unlock(typed);
        // Wiped before the result is looked at, so success, failure and a further round all leave
        // no typed text in this string.
        WipeText(typed);
        if (error != VaultError::WrongPassword)
            break;
    }
    m_lastError = error;
    // The first wrong passwords are told by the next prompt; only one from the last round reaches
    // Tell.
    if (error != VaultError::None && asking == Asking::Ask)
        Tell(error);
    return error == VaultError::None;
}

std::optional<QString> PasswordAccess::Reveal(const QString& stored, const SealPlace& place, Asking asking)
{
    // A value stored unsealed is handed back without touching the vault, so it never causes a
    // prompt.
    if (!IsSealedText(stored))
        return stored;
    if (!Unlock(asking))
        return std::nullopt;
    VaultError error = VaultError::None;
    std::optional<QString> plain = m_vault.Open(stored, place, &error);
    m_lastError = error;
    // Unlock has already told its own failures; this is for those of Open alone.
    if (!plain && asking == Asking::Ask)
        Tell(error);
    return plain;
}

std::optional<QString> PasswordAccess::Seal(const QString& plain, const SealPlace& place)
{
    // Sealing is tried before unlocking, so nothing is asked where the vault can do without. If
    // Unlock then fails, error is still Locked and no second message is shown below.
    VaultError error = VaultError::None;
    std::optional<QString> sealed = m_vault.Seal(plain, place, &error);
    if (!sealed && error == VaultError::Locked && Unlock())
        sealed = m_vault.Seal(plain, place, &error);
    m_lastError = error;
    if (!sealed && error != VaultError::Locked)
        Tell(error, true);
    return sealed;
}

// A prompt inside a transaction would keep it open for as long as the user takes to answer, hence
// this separate step.
bool PasswordAccess::ReadyToSeal()
{
    if (m_vault.Protection() == PasswordProtection::None)
        return true;
    return Unlock();
}

void PasswordAccess::Tell(VaultError error, bool writing)
{
    QString text;
    // With no default case a compiler can warn when a new VaultError has no text here; without one
    // the box would come up empty.
    switch (error) {
    case VaultError::None:
    case VaultError::Locked:
    case VaultError::Cancelled:
        return; // the user declined to unlock, or stopped waiting for the keyring
    case VaultError::WrongPassword:
        text = PasswordTexts::WrongPrimaryPassword;
        break;
    case VaultError::KeyringFailed:
        // The only text that writing changes: a key that cannot be stored leaves the user other
        // choices than one that cannot be read.
        text = writing ? FailureExplanation::KeyringWrite(m_vault.KeyringError())
                       : FailureExplanation::KeyringRead(m_vault.KeyringError());
        break;
    case VaultError::KeyMissing:
        text = PasswordTexts::KeyMissing;
        break;
    case VaultError::KeyMismatch:
        text = PasswordTexts::KeyMismatch;
        break;
    case VaultError::Tampered:
        text = PasswordTexts::Tampered;
        break;
    case VaultError::Misplaced:
        text = PasswordTexts::Misplaced;
        break;
    case VaultError::StorageFailed:
        text = PasswordTexts::StorageFailed;
        break;
    case VaultError::CryptoFailed:
        text = PasswordTexts::CryptoFailed;
        break;
    case VaultError::Damaged:
        text = PasswordTexts::Damaged;
        break;
    case VaultError::CostAbnormal:
        text = PasswordTexts::CostAbnormal;
        break;
    case VaultError::ServerNeedsPrimaryPassword:
        text = PasswordTexts::ServerNeedsPrimaryPassword;
        break;
    }
    m_services.ShowMessage(text, MessageStyle::Ok | MessageStyle::ErrorIcon, PasswordTexts::ErrorTitle,
                           m_owner);
}
