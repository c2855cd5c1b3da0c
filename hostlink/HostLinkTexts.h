/*
 * Holds the connection and installation messages as fixed Chinese texts. BrowserLinkServer puts
 * NotJson and AnswerTooLong in the error field of its answers.
 */
#pragma once

#include <QString>

// What the host and qavex's end of the link say to the extension, shown there as they are.
namespace HostLinkTexts {
inline const QString NotRunning = QStringLiteral("qavex 未运行");
inline const QString EmptyMessage = QStringLiteral("消息为空");
inline const QString MessageTooLong = QStringLiteral("消息超过 1 MiB，未处理");
inline const QString NotJson = QStringLiteral("消息不是 UTF-8 编码的 JSON 对象");
// Send uses this when an answer exceeds NativeFrames::LargestMessage. The limit is spelled out in
// the words, so it has to change along with that constant.
inline const QString AnswerTooLong = QStringLiteral("qavex 的回答超过 1 MiB，未转交");
inline const QString CutShort = QStringLiteral("浏览器发来的消息不完整，已结束");
inline const QString QavexGone = QStringLiteral("qavex 已关闭连接");
inline const QString HostMissing =
    QStringLiteral("找不到 qavex-browser-host（应在 %1 或 %2），无法安装。请先完整构建或安装 qavex。");
inline const QString HostInstalled = QStringLiteral("已为当前用户安装 qavex 浏览器扩展的连接程序：");
// The directory replaces %1. The steps are one text with its own line breaks, and no break at the
// end.
inline const QString ExtensionAt = QStringLiteral(
    "qavex 浏览器扩展在：%1\n"
    "Chromium：打开 chrome://extensions，开启“开发者模式”，点“加载已解压的扩展程序”，选择这个目录。\n"
    "Firefox：打开 about:debugging#/runtime/this-firefox，点“临时载入附加组件”，选择这个目录中的 "
    "manifest.json。\n"
    "然后点扩展的按钮，与 qavex 配对（qavex 须已打开）。");
inline const QString ExtensionMissing = QStringLiteral("没有找到 qavex 浏览器扩展的目录（应在 %1）。");
inline const QString CannotWrite = QStringLiteral("无法写入文件：");
} // namespace HostLinkTexts
