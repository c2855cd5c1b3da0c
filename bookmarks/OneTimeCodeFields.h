#pragma once

#include "OtpSecret.h"

#include <QObject>
#include <QString>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTimer;
class QWidget;
class RuntimeServices;

// The account dialog's authenticator row: the secret (typed, pasted or read from a QR picture),
// and the code it makes now with the seconds it has left, to compare with the phone or copy.
class OneTimeCodeFields : public QObject {
    Q_OBJECT
public:
    // The controls go into `box`, their row at `top`; messages are shown over `owner`.
    OneTimeCodeFields(QWidget* box, int top, QWidget* owner, RuntimeServices& services);

    QString Secret() const;
    void SetSecret(const QString& secret);
    // Locked away (the password protection was not opened): shown so, and nothing to edit;
    // `stored` tells whether a secret lies sealed behind it.
    void SetLocked(bool locked, const QString& placeholder, bool stored);
    // Why the secret may not be stored, in words for a message; empty when it may (or is empty).
    QString Problem() const;
    // The code on show now; empty when there is none.
    QString ShownCode() const;

    QLabel* 标签14;
    QLineEdit* 动态码密钥框;
    QToolButton* 显示密钥;
    QPushButton* 读取图片按钮;
    QLabel* 标签15;
    QLabel* 验证码框;
    QLabel* 剩余时间框;
    QPushButton* 复制按钮;

private:
    // The secret as typed, decoded once each time it changes.
    void TakeSecret();
    void Refresh();
    void ReadFromFile();
    void ReadFromClipboard();
    void TakeQrText(const QString& text);

    QWidget* m_owner;
    RuntimeServices& m_services;
    QTimer* m_clock;
    std::optional<OtpSecret> m_secret;
    OtpSecret::Problem m_problem = OtpSecret::Problem::None;
    bool m_lockedStored = false;
};
