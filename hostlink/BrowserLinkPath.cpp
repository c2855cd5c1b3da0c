#include "BrowserLinkPath.h"

#include <QStandardPaths>

QString BrowserLinkPath()
{
    // $XDG_RUNTIME_DIR, which Qt takes only when it is the user's own and closed to others (0700);
    // otherwise a directory of the user's own that Qt makes so.
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
           QStringLiteral("/qavex-browser.sock");
}
