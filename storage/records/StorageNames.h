#pragma once

#include <QString>

// Table and column names of qavex.mdb. Stored files depend on them: never translate or rename.
namespace Tables {
inline const QString Bookmarks = QStringLiteral("网址");
inline const QString Categories = QStringLiteral("分类");
inline const QString History = QStringLiteral("历史地址");
} // namespace Tables

namespace Columns {
inline const QString Id = QStringLiteral("ID");
inline const QString Name = QStringLiteral("名称");
inline const QString Address = QStringLiteral("地址");
inline const QString Category = QStringLiteral("分类");
inline const QString Remark = QStringLiteral("备注");
inline const QString Account = QStringLiteral("账号");
inline const QString Password = QStringLiteral("密码");
inline const QString AccountId = QStringLiteral("账号标识");
inline const QString PasswordId = QStringLiteral("密码标识");
inline const QString IdType = QStringLiteral("标识类型");
inline const QString ButtonId = QStringLiteral("按钮标识");
inline const QString ButtonIdType = QStringLiteral("按钮标识类型");
inline const QString ControlType = QStringLiteral("控件类型");
// The site's authenticator secret (otpauth://totp/… or Base32), sealed like the password; newer than
// the Windows program, added to older files as they are opened.
inline const QString OtpSecret = QStringLiteral("动态验证码密钥");
// The registrable domain of 地址 (SiteOfAddress), kept by qavex with every row it writes and
// indexed, so that the bookmarks of a site are found without reading every address. Rows written by
// another program are given theirs when the collection is next opened.
inline const QString Site = QStringLiteral("站点");
inline const QString CategoryName = QStringLiteral("分类名");
} // namespace Columns

// The database file, beside the settings file in the program directory.
inline const QString DatabaseFileName = QStringLiteral("qavex.mdb");

// How the passwords of 网址 are protected: one row, there only while protection is on.
namespace Protection {
inline const QString Table = QStringLiteral("密码保护");
inline const QString Mode = QStringLiteral("方式");
inline const QString Salt = QStringLiteral("盐");
inline const QString Operations = QStringLiteral("运算次数");
inline const QString Memory = QStringLiteral("内存用量");
inline const QString WrappedKey = QStringLiteral("封装密钥");
inline const QString KeyCheck = QStringLiteral("密钥校验");
inline const QString KeyringItem = QStringLiteral("密钥环项");
inline const QString KeyringMode = QStringLiteral("系统密钥环");
inline const QString PrimaryPasswordMode = QStringLiteral("主密码");
} // namespace Protection

// The browser extensions the user let read the logins: one row each, the key of its messages sealed
// like the passwords. There only once one was paired.
namespace Pairings {
inline const QString Table = QStringLiteral("浏览器扩展");
inline const QString Id = QStringLiteral("配对标识");
inline const QString Browser = QStringLiteral("浏览器");
inline const QString Extension = QStringLiteral("扩展标识");
inline const QString Key = QStringLiteral("配对密钥");
inline const QString PairedAt = QStringLiteral("配对时间");
} // namespace Pairings
