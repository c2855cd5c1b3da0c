#pragma once

#include <QString>

namespace BrowserLinkTexts {
inline const QString NotPaired = QStringLiteral("未配对");
} // namespace BrowserLinkTexts
