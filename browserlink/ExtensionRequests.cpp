#include "ExtensionRequests.h"

#include "BrowserLinkTexts.h"

namespace ExtensionRequests {

QJsonObject Answer(const QJsonObject&)
{
    return {{QStringLiteral("ok"), false}, {QStringLiteral("error"), BrowserLinkTexts::NotPaired}};
}

} // namespace ExtensionRequests
