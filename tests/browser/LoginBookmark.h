#pragma once

#include "Collection.h"
#include "WindowProbes.h"

#include <QString>

// The login data of the one bookmark a login test opens.
struct Login {
    QString accountId;
    QString passwordId;
    QString idType;
    QString buttonId;
    QString buttonIdType;
    QString controlType;
    QString account = QStringLiteral("zhang");
    QString password = QStringLiteral("secret");
    QString otpSecret = {};
};
Q_DECLARE_METATYPE(Login)

// Starts the collection with one bookmark, for `address`, carrying `login`, selected; the browser
// opens on `startPage` first.
inline void PrepareLoginBookmark(Collection& c, const QString& address, const Login& login,
                                 const QString& startPage)
{
    c.Seed({QStringLiteral("网站")}, {});
    // One arg() for all: an address may hold "%2F" of its own.
    const QStringList values{
        QStringLiteral("站点"), address,           QStringLiteral("网站"), QString(),    login.account,
        login.password,         login.accountId,   login.passwordId,       login.idType, login.buttonId,
        login.buttonIdType,     login.controlType, login.otpSecret};
    c.Execute(
        QStringLiteral("insert into 网址 values (null, '%1', null)").arg(values.join(QStringLiteral("', '"))));
    c.WriteSettings(QStringLiteral("[记录]\nIE地址=%1\n").arg(startPage).toUtf8());
    c.Start();
    SelectRows(c.window(), {0});
}
