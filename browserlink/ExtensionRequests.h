#pragma once

#include <QJsonObject>

// What qavex answers the browser extension. An extension qavex has not paired with gets nothing but
// "未配对"; no extension is paired yet, so that is every answer for now.
namespace ExtensionRequests {
QJsonObject Answer(const QJsonObject& request);
} // namespace ExtensionRequests
