#pragma once

#include "BookmarkRecord.h"

#include <QDialog>

class MainWindow;
class OneTimeCodeFields;
class QComboBox;
class QFrame;
class QLineEdit;
class QPushButton;
class QToolButton;

// A bookmark together with its login data: account, password, the identifiers of the page
// fields that receive them and of the control that submits the login. While it is open, the row
// chosen in the main window's list is loaded here.
class AccountDialog : public QDialog {
    Q_OBJECT
public:
    explicit AccountDialog(MainWindow& mainWindow);

    // Loads the bookmark of the main window's current row, when there is one.
    void Refill();
    BookmarkRecord Entered() const;

    QFrame* 外形框1;
    QLineEdit* 站名框;
    QLineEdit* 地址框;
    QComboBox* 类型框;
    QLineEdit* 备注框;
    QLineEdit* 账号框;
    QLineEdit* 密码框;
    QToolButton* 显示密码;
    QLineEdit* 账号标识框;
    QLineEdit* 密码标识框;
    QComboBox* 标识类型框;
    QLineEdit* 按钮标识框;
    QComboBox* 标识类型框1;
    QComboBox* 控件类型框;
    QPushButton* 按钮3;
    QPushButton* 按钮1;
    // The authenticator secret and the code it makes now.
    OneTimeCodeFields* OneTimeCode;

private:
    void CreateControls();
    void Add();
    void Modify();
    void ShowPassword(const QString& stored, const QString& storedSecret);
    // A secret that makes no codes is said, and nothing is stored.
    bool RefuseBadSecret();

    MainWindow& m_mainWindow;
    // The row shown: its ID and its address as stored.
    qint64 m_shownId = 0;
    QString m_shownAddress;
    // The password (or the secret) shown could not be opened: 修改 leaves both as they are.
    bool m_passwordUnopened = false;
    // Asked once while the dialog is open; choosing another row does not ask again.
    bool m_unlockRefused = false;
    // A secret that its key does not open has been said already.
    bool m_secretUnopenedTold = false;
};
