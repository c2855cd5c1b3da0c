// qavex-browser-host: started by Chromium or Firefox for the qavex extension, it carries the
// extension's messages to the running qavex and back. It never opens the collection itself.

#include "BrowserLinkPath.h"
#include "HostRelay.h"

#include <QCoreApplication>

#include <csignal>
#include <unistd.h>

int main(int argc, char** argv)
{
    // A side gone is seen as a failed write, not as a signal that ends the host unheard.
    std::signal(SIGPIPE, SIG_IGN);
    const QCoreApplication application(argc, argv);
    HostRelay relay(STDIN_FILENO, STDOUT_FILENO, BrowserLinkPath());
    return relay.Run();
}
