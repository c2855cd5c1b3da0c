#pragma once

#include <QString>

// What the host and qavex's end of the link say to the extension, shown there as they are.
namespace HostLinkTexts {
inline const QString NotRunning = QStringLiteral("qavex 未运行");
inline const QString EmptyMessage = QStringLiteral("消息为空");
inline const QString MessageTooLong = QStringLiteral("消息超过 1 MiB，未处理");
inline const QString NotJson = QStringLiteral("消息不是 UTF-8 编码的 JSON 对象");
inline const QString AnswerTooLong = QStringLiteral("qavex 的回答超过 1 MiB，未转交");
inline const QString CutShort = QStringLiteral("浏览器发来的消息不完整，已结束");
inline const QString QavexGone = QStringLiteral("qavex 已关闭连接");
} // namespace HostLinkTexts
