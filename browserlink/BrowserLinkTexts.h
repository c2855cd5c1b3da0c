/*
 * Gathers the Chinese sentences that ExtensionRequests puts in the error field of its refusals,
 * and the question and title for the pairing prompt. The refusals go out unchanged as JSON text,
 * so rewording one changes what the extension receives.
 */
#pragma once

#include <QString>

// What qavex says to the browser extension (shown there as it is) and asks its user.
namespace BrowserLinkTexts {
inline const QString NotPaired = QStringLiteral("未配对");
inline const QString PairingRefused = QStringLiteral("qavex 的用户拒绝了配对");
inline const QString PairingPending = QStringLiteral("qavex 正在等待用户回答另一个配对请求");
inline const QString PairingNotStored = QStringLiteral("无法保存配对，请确认 qavex 已解锁后再试");
inline const QString PairingMalformed = QStringLiteral("配对请求缺少扩展的公钥");
inline const QString CollectionClosed = QStringLiteral("qavex 的收藏未打开");
inline const QString Locked = QStringLiteral("qavex 已锁定，请在 qavex 中输入主密码");
inline const QString KeyUnreadable = QStringLiteral("无法读取配对密钥，请重新配对");
inline const QString NotAuthentic = QStringLiteral("消息无法验证，已拒绝");
inline const QString Replayed = QStringLiteral("消息重复，已拒绝");
inline const QString Expired = QStringLiteral("消息已过期，已拒绝");
inline const QString UnknownRequest = QStringLiteral("qavex 不认识这个请求");
inline const QString NotThisSite = QStringLiteral("这个登录不属于当前网页的网站，未提供");
inline const QString NoSuchBookmark = QStringLiteral("此网址已被删除");
inline const QString PasswordUnreadable = QStringLiteral("无法读取这个登录的密码");
inline const QString NotAWebPage = QStringLiteral("当前网页不是 http 或 https 网址");
// Takes the browser name as %1 and the extension as %2. Both come from the pairing request, so
// fill them in one arg call: with chained calls, a name that itself contains %2 would be filled
// again.
inline const QString PairingQuestion =
    QStringLiteral("允许此浏览器扩展读取 qavex 的登录信息吗？\n\n浏览器：%1\n扩展：%2");
inline const QString QuestionTitle = QStringLiteral("询问");
} // namespace BrowserLinkTexts
