/*
 * Lets the user pick how the stored passwords are protected and carries the switch out. The
 * constructor selects the vault's present protection, ShowChoice keeps the password boxes and the
 * hint in step with the selection, and Apply does the work on OK. Apply keeps a fixed order: check
 * the input, unlock the current key, back up the database, switch the vault, renew the backup,
 * report. A failure up to and including the switch leaves the dialog open; a backup that could not
 * be renewed only changes the closing message.
 */
#include "PasswordProtectionDialog.h"

#include "BookmarkTexts.h"
#include "ChoiceNotes.h"
#include "DatabaseBackup.h"
#include "MessageStyle.h"
#include "PasswordAccess.h"
#include "RuntimeServices.h"
#include "SecretBytes.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace T = BookmarkTexts;

PasswordProtectionDialog::PasswordProtectionDialog(PasswordVault& vault, RecordTable& database,
                                                   RuntimeServices& services, QWidget* parent)
    : QDialog(parent), m_vault(vault), m_database(database), m_services(services),
      m_current(vault.Protection())
{
    setObjectName(QStringLiteral("密码保护"));
    setWindowTitle(T::PasswordProtectionCaption);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(T::PasswordProtectionQuestion, this));
    不保护按钮 = ChoiceNotes::AddChoice(layout, this, QStringLiteral("不保护按钮"), T::NoProtection,
                                        T::NoProtectionDetail);
    密钥环按钮 = ChoiceNotes::AddChoice(layout, this, QStringLiteral("密钥环按钮"), T::KeyringProtection,
                                        T::KeyringProtectionDetail);
    主密码按钮 = ChoiceNotes::AddChoice(layout, this, QStringLiteral("主密码按钮"),
                                        T::PrimaryPasswordProtection, T::PrimaryPasswordDetail);

    auto* fields = new QFormLayout;
    fields->setContentsMargins(22, 0, 0, 0);
    主密码框 = new QLineEdit(this);
    主密码框->setObjectName(QStringLiteral("主密码框"));
    确认密码框 = new QLineEdit(this);
    确认密码框->setObjectName(QStringLiteral("确认密码框"));
    for (QLineEdit* box : {主密码框, 确认密码框})
        box->setEchoMode(QLineEdit::Password);
    fields->addRow(T::NewPrimaryPasswordField, 主密码框);
    fields->addRow(T::ConfirmPrimaryPasswordField, 确认密码框);
    layout->addLayout(fields);
    // Only changing the primary password has something to say here; its room is kept while
    // another choice hides it, so the buttons above never move under the pointer.
    说明标签 = ChoiceNotes::Note(T::ChangePrimaryPasswordHint, this);
    说明标签->setObjectName(QStringLiteral("说明标签"));
    QSizePolicy keepRoom = 说明标签->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(m_current == PasswordProtection::PrimaryPassword);
    说明标签->setSizePolicy(keepRoom);
    layout->addWidget(说明标签);
    layout->addStretch(1);

    auto* buttons = new QDialogButtonBox(this);
    确定按钮 = buttons->addButton(T::OkButton, QDialogButtonBox::AcceptRole);
    确定按钮->setObjectName(QStringLiteral("确定按钮"));
    取消按钮 = buttons->addButton(T::CancelButton, QDialogButtonBox::RejectRole);
    取消按钮->setObjectName(QStringLiteral("取消按钮"));
    确定按钮->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &PasswordProtectionDialog::Apply);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    (m_current == PasswordProtection::Keyring           ? 密钥环按钮
     : m_current == PasswordProtection::PrimaryPassword ? 主密码按钮
                                                        : 不保护按钮)
        ->setChecked(true);
    // When the vault reports OnlyPrimaryPassword, the other two choices are disabled and this one
    // is selected whatever m_current says, so Chosen then gives PrimaryPassword.
    if (vault.OnlyPrimaryPassword()) {
        不保护按钮->setEnabled(false);
        密钥环按钮->setEnabled(false);
        主密码按钮->setChecked(true);
    }
    for (QRadioButton* button : {不保护按钮, 密钥环按钮, 主密码按钮})
        connect(button, &QRadioButton::toggled, this, &PasswordProtectionDialog::ShowChoice);
    // The selection above was made before the toggled signals were connected, so the first state
    // of the boxes and the hint needs this direct call.
    ShowChoice();
    setMinimumWidth(420);
}

PasswordProtection PasswordProtectionDialog::Chosen() const
{
    if (密钥环按钮->isChecked())
        return PasswordProtection::Keyring;
    if (主密码按钮->isChecked())
        return PasswordProtection::PrimaryPassword;
    return PasswordProtection::None;
}

// Disabling the boxes does not empty them: text typed for a primary password is still there when
// the user goes to another choice and back.
void PasswordProtectionDialog::ShowChoice()
{
    const bool primary = 主密码按钮->isChecked();
    主密码框->setEnabled(primary);
    确认密码框->setEnabled(primary);
    说明标签->setVisible(primary && m_current == PasswordProtection::PrimaryPassword);
}

void PasswordProtectionDialog::Apply()
{
    const PasswordProtection target = Chosen();
    QString typed = 主密码框->text();
    // Leaving both boxes empty under an existing primary password means keeping it. If just the
    // confirmation is filled, this is false, and the check below asks for the missing password.
    const bool keepPrimary = target == PasswordProtection::PrimaryPassword &&
                             m_current == PasswordProtection::PrimaryPassword && typed.isEmpty() &&
                             确认密码框->text().isEmpty();
    // Nothing to change: the dialog closes as accepted without unlocking the vault or touching the
    // backup.
    if (target == m_current && (target != PasswordProtection::PrimaryPassword || keepPrimary)) {
        accept();
        return;
    }
    if (target == PasswordProtection::PrimaryPassword) {
        // Emptiness is tested before equality, so two empty boxes count as missing rather than as
        // matching. With "abc" and "abd" the passwords differ, and the focus goes to the
        // confirmation box.
        const QString problem = typed.isEmpty()               ? T::PrimaryPasswordMissing
                                : typed != 确认密码框->text() ? T::PrimaryPasswordsDiffer
                                                              : QString();
        if (!problem.isEmpty()) {
            m_services.ShowMessage(problem, MessageStyle::Ok | MessageStyle::ErrorIcon,
                                   T::PasswordProtectionCaption, this);
            (typed.isEmpty() ? 主密码框 : 确认密码框)->setFocus();
            return;
        }
    }
    // What is sealed now must be opened to be unsealed or moved: the current key first.
    PasswordAccess access(m_vault, m_services, this);
    // Without the current key nothing has been changed yet; the dialog stays open with the choice
    // and the typed text as they were.
    if (!access.Unlock())
        return;
    const QString base = BackupBase(m_database, m_services.ProgramDirectory());
    const QString backupName = QFileInfo(BackupPath(base)).fileName();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The backup comes before the switch, and without it SwitchTo is not called. In that case
    // error is None as well, so backedUp has to be tested before error further down.
    const bool backedUp = BackUpDatabase(m_database, base);
    const VaultError error = backedUp ? m_vault.SwitchTo(target, typed) : VaultError::None;
    const bool sealed = target != PasswordProtection::None;
    const bool renewed =
        backedUp && error == VaultError::None && RenewBackupAfterProtectionSwitch(m_database, base, sealed);
    QApplication::restoreOverrideCursor();
    // Both boxes are emptied after a failure too, so a second try needs the password typed again.
    主密码框->clear();
    确认密码框->clear();
    // The boxes have let go of it: this is the last copy.
    WipeText(typed);
    if (!backedUp) {
        m_services.ShowMessage(T::ProtectionBackupFailed.arg(backupName),
                               MessageStyle::Ok | MessageStyle::ErrorIcon, T::PasswordProtectionCaption,
                               this);
        return;
    }
    if (error != VaultError::None) {
        access.Tell(error, true);
        return;
    }
    // The switch has succeeded by now; this only tells what became of the backup. Not renewed, it
    // is reported as removed when the passwords are now sealed and as stale when they are now
    // plain, with a warning icon in both cases.
    const QString backupNote = renewed  ? T::ProtectionBackupRenewed
                               : sealed ? T::ProtectionBackupRemoved
                                        : T::ProtectionBackupStale;
    m_services.ShowMessage(
        T::ProtectionChanged.arg((target == PasswordProtection::Keyring           ? 密钥环按钮
                                  : target == PasswordProtection::PrimaryPassword ? 主密码按钮
                                                                                  : 不保护按钮)
                                     ->text()) +
            u'\n' + backupNote.arg(backupName),
        MessageStyle::Ok | (renewed ? MessageStyle::InformationIcon : MessageStyle::WarningIcon),
        T::PasswordProtectionCaption, this);
    accept();
}
