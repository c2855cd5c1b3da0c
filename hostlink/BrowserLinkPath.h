#pragma once

#include <QString>

// Where qavex listens for the browser host: a socket in the user's runtime directory, which only
// the user can open.
QString BrowserLinkPath();
