#include "BookmarkOpener.h"
#include "BookmarkTexts.h"
#include "BrowserLinkPath.h"
#include "BrowserLinkServer.h"
#include "BrowserLinkTexts.h"
#include "ChineseInterface.h"
#include "CommandLine.h"
#include "DesktopHotKeyService.h"
#include "ExtensionRequests.h"
#include "LauncherAbi.h"
#include "MainWindow.h"
#include "PasswordAccess.h"
#include "ProgramDirectory.h"
#include "ProgramGlobals.h"
#include "QtRuntimeServices.h"
#include "SingleInstance.h"
#include "StartUp.h"
#include "TerminationSignals.h"
#include "WindowsOnScreen.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

// Asked in the window, which comes to the front for it; 否 is the default, and closing the question
// says no.
void AskToPair(QWidget* window, const QString& browser, const QString& extension,
               std::function<void(bool)> decided)
{
    auto* question = new QMessageBox(QMessageBox::Question, BrowserLinkTexts::QuestionTitle,
                                     BrowserLinkTexts::PairingQuestion.arg(browser, extension),
                                     QMessageBox::Yes | QMessageBox::No, window);
    question->setDefaultButton(QMessageBox::No);
    question->setEscapeButton(QMessageBox::No);
    question->setObjectName(QStringLiteral("配对询问"));
    question->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(question, &QMessageBox::finished, question,
                     [decided = std::move(decided)](int result) { decided(result == QMessageBox::Yes); });
    window->showNormal();
    window->raise();
    window->activateWindow();
    question->open();
}

int StartQavex(LauncherArguments* arguments)
{
    int& argc = arguments->argc;
    char** argv = arguments->argv;
    if (CommandLine::AsksForVerb(argc, argv)) {
        // No window and no display needed. The launcher ends with 0 whatever a program returns;
        // a verb's status is for scripts, so the process ends here with it.
        int status = 0;
        {
            // Standard error holds the verb's own report; the libraries' warnings would bury it.
            if (qEnvironmentVariableIsEmpty("QAVEX_DEBUG"))
                qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
                    if (type == QtCriticalMsg || type == QtFatalMsg)
                        std::fprintf(stderr, "%s\n", qPrintable(text));
                });
            QCoreApplication app(argc, argv);
            UseChineseInterface();
            status = CommandLine::Run(QCoreApplication::arguments().mid(1),
                                      ChooseProgramDirectory(QCoreApplication::applicationDirPath()));
        }
        std::exit(status);
    }
    AllowWebEngineAsRoot();
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qavex"));
    QApplication::setDesktopFileName(QStringLiteral("org.qavex.qavex"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/org.qavex.qavex.svg")));
    QApplication::setQuitOnLastWindowClosed(false);
    WindowsOnScreen onScreen;
    app.installEventFilter(&onScreen);
    // Before anything can show a message: a signal at any later moment ends qavex in order.
    TerminationSignals termination;
    UseChineseInterface();

    // Made before the globals: the hot-key table releases its keys through it at exit.
    DesktopHotKeyService hotKeys;
    auto globals = std::make_unique<ProgramGlobals>();
    globals->ElementHotkey->SetService(&hotKeys);
    QString copiedFrom;
    QtRuntimeServices services(ChooseProgramDirectory(QApplication::applicationDirPath(), &copiedFrom));
    // A second qavex on the same collection brings the first to the front and ends; it never
    // becomes a second writer of the collection, however slow the first is to answer.
    SingleInstance instance(services.ProgramDirectory());
    switch (instance.ClaimCollection()) {
    case SingleInstance::Claim::Ours:
        break;
    case SingleInstance::Claim::HandedOver:
        return 0;
    case SingleInstance::Claim::Busy:
        services.ShowMessage(BookmarkTexts::CollectionAnswersNot,
                             MessageStyle::Ok | MessageStyle::WarningIcon, {}, nullptr);
        return 0;
    case SingleInstance::Claim::Failed:
        services.ShowMessage(BookmarkTexts::InstanceCheckFailed.arg(instance.Error()),
                             MessageStyle::Ok | MessageStyle::WarningIcon, {}, nullptr);
        break;
    }
    const int exitCode = StartUp([&] {
        auto* mainWindow = new MainWindow(*globals, services);
        instance.ShowOnRequest(mainWindow);
        new BookmarkOpener(*mainWindow, *globals, services);
        // The browser extension's messages, for as long as the window lives. Without it qavex
        // works as before; the host then tells the extension that qavex is not there.
        auto* requests = new ExtensionRequests(
            [globals = globals.get()] {
                return ExtensionRequests::Reach{globals->Database.get(), globals->Vault.get()};
            },
            [mainWindow](const QString& browser, const QString& extension,
                         std::function<void(bool)> decided) {
                AskToPair(mainWindow, browser, extension, std::move(decided));
            },
            mainWindow);
        requests->SetUnlockPrompt([&services, globals = globals.get(), mainWindow] {
            // After the answer has gone: the prompt waits for the user.
            QTimer::singleShot(0, mainWindow, [&services, globals, mainWindow] {
                if (globals->Vault)
                    PasswordAccess(*globals->Vault, services, mainWindow).Unlock();
            });
        });
        QObject::connect(requests, &ExtensionRequests::collectionChanged, mainWindow,
                         &MainWindow::FollowOtherChanges);
        auto* link = new BrowserLinkServer(
            [requests](const QJsonObject& request, const BrowserLinkServer::Reply& reply) {
                requests->Answer(request, reply);
            },
            mainWindow);
        if (!link->Listen(BrowserLinkPath()))
            qWarning("qavex: %s", qPrintable(link->ErrorString()));
        if (!copiedFrom.isEmpty()) {
            QTimer::singleShot(0, mainWindow, [&services, mainWindow, copiedFrom] {
                services.ShowMessage(BookmarkTexts::CollectionCopied.arg(
                                         QDir::toNativeSeparators(copiedFrom),
                                         QDir::toNativeSeparators(services.ProgramDirectory())),
                                     MessageStyle::Ok | MessageStyle::InformationIcon, {}, mainWindow);
            });
        }
        return mainWindow;
    });
    globals.reset();
    return exitCode;
}

} // namespace

// The launcher's handshake: the start routine for the version this library understands.
extern "C" Q_DECL_EXPORT StartRoutine GetNewSock(int version)
{
    return version == LauncherHandshake ? &StartQavex : nullptr;
}
