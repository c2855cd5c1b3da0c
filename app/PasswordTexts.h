/*
 * Holds the prompts and failure texts for protected passwords as inline constants, so all sources
 * that include it share one object of each. PasswordAccess::Unlock takes the prompts and their
 * title, and Tell picks the text for a VaultError.
 */
#pragma once

#include <QString>

// What the user is told about protected passwords.
namespace PasswordTexts {
inline const QString PrimaryPasswordTitle = QStringLiteral("主密码");
inline const QString PrimaryPasswordPrompt = QStringLiteral("请输入主密码：");
inline const QString WrongPrimaryPassword = QStringLiteral("主密码不正确");
// Tells the mistake and asks again in one line, so no message box comes between two tries.
inline const QString PrimaryPasswordAgain = QStringLiteral("主密码不正确，请重新输入：");
inline const QString KeyMissing = QStringLiteral("系统密钥环中没有这个收藏的密钥，加密的密码无法使用。");
inline const QString KeyMismatch = QStringLiteral("系统密钥环中的密钥与这个收藏不符，加密的密码无法使用。");
inline const QString Tampered = QStringLiteral("密码无法解密，数据可能已被改动。");
inline const QString Misplaced = QStringLiteral("此书签的密码与网址不符，已拒绝使用");
inline const QString StorageFailed = QStringLiteral("无法写入数据库，密码保护没有更改。");
inline const QString Damaged = QStringLiteral("密码保护数据已损坏");
inline const QString CostAbnormal = QStringLiteral("密码保护的计算量异常，可能不是 qavex 写的");
inline const QString CryptoFailed = QStringLiteral("无法使用加密功能（内存不足或加密库无法启动）。");
// Quotes a menu path, so a renamed menu entry needs the same change here.
inline const QString ServerNeedsPrimaryPassword = QStringLiteral(
    "收藏在数据库服务器上，登录密码只能用主密码保护后保存。请先在“操作 → 密码保护...”中选择“主密码”。");
inline const QString ErrorTitle = QStringLiteral("密码保护");
} // namespace PasswordTexts
