/*
 * Opens the dialogs for protection, paired extensions and the collection's location, and clears
 * the collection. Clearing takes the longest path: ClearAllData() counts and asks,
 * ClearBesideTheWindow() runs the work on another thread while the window shows its progress, and
 * the outcome comes back to be told. The window is emptied only when that outcome is Cleared, so
 * it does not look empty after a failed or stopped attempt.
 */
#include "CollectionLife.h"

#include "MainWindow.h"

#include "BookmarkTexts.h"
#include "DatabaseBackup.h"
#include "DatabaseLocationSwitch.h"
#include "ExtensionPairings.h"
#include "ExtensionPairingsDialog.h"
#include "PasswordProtectionDialog.h"
#include "ProgramGlobals.h"
#include "RuntimeServices.h"
#include "ServerLink.h"
#include "StorageNames.h"
#include "WorkProgress.h"

#include <QDir>

CollectionLife::CollectionLife(MainWindow& window, ProgramGlobals& globals, RuntimeServices& services,
                               std::function<void()> reload)
    : QObject(&window), m_window(window), m_globals(globals), m_services(services),
      m_reload(std::move(reload))
{
}

void CollectionLife::OpenPasswordProtection()
{
    PasswordProtectionDialog dialog(*m_globals.Vault, *m_globals.Database, m_services, &m_window);
    dialog.exec();
}

void CollectionLife::OpenExtensionPairings()
{
    // The dialog works on pairings, so pairings is declared first and thus destroyed last.
    ExtensionPairings pairings(*m_globals.Database, *m_globals.Vault);
    ExtensionPairingsDialog dialog(pairings, &m_window);
    dialog.exec();
}

void CollectionLife::ChooseDatabaseLocation()
{
    DatabaseLocationSwitch(m_globals, m_services, m_window.Server(), &m_window, m_window.ProgressDelay(),
                           m_reload)
        .Choose();
}

void CollectionLife::ClearAllData()
{
    RecordTable& database = *m_globals.Database;
    // Said before it happens: how much goes, and where the copy will be. "否" is the default.
    const QStringList count = database.ReadRows(Tables::Bookmarks, {QStringLiteral("count(*)")}, {}).value(0);
    const QString backup =
        QDir::toNativeSeparators(BackupPath(BackupBase(database, m_services.ProgramDirectory())));
    // If no count could be read, count is empty and value() puts "0" into the question.
    if (m_services.ShowMessage(
            BookmarkTexts::ConfirmClear + u'\n' +
                BookmarkTexts::ClearWhatGoes.arg(count.value(0, QStringLiteral("0")), backup),
            MessageStyle::YesNo | MessageStyle::QuestionIcon | MessageStyle::SecondIsDefault,
            BookmarkTexts::QuestionTitle, &m_window) != MessageAnswer::Yes)
        return;
    const ClearOutcome outcome = ClearBesideTheWindow();
    if (outcome != ClearOutcome::Cleared) {
        // The order of the tests matters: Stopped comes first and is no error, then everything but
        // a failed backup is told as a failed clearing, and only for the failed backup does it
        // matter whether a server or a file was to be copied.
        m_services.ShowMessage(
            outcome == ClearOutcome::Stopped        ? BookmarkTexts::ClearStopped
            : outcome != ClearOutcome::BackupFailed ? BookmarkTexts::ClearFailed
            : database.IsServer()                   ? BookmarkTexts::ServerBackupFailed
                                                    : BookmarkTexts::BackupFailed,
            MessageStyle::Ok |
                (outcome == ClearOutcome::Stopped ? MessageStyle::InformationIcon : MessageStyle::ErrorIcon),
            BookmarkTexts::ErrorTitle, &m_window);
        return;
    }
    m_window.ShowCleared();
    m_services.ShowMessage(BookmarkTexts::Cleared, MessageStyle::Ok | MessageStyle::InformationIcon, {},
                           &m_window);
}

ClearOutcome CollectionLife::ClearBesideTheWindow()
{
    // A connection of its own on a thread of its own: a large collection takes seconds to copy and
    // delete. 取消 stops it before the deletion is stored, and the end is waited for either way, so
    // that what is said is what happened.
    RecordTable& database = *m_globals.Database;
    // The captures are evaluated here, on the window's thread, and held by value, so the worker
    // does not use the window's connection. server is filled only for a collection on a server and
    // then selects ClearCollectionOnServer(); otherwise path is cleared as a file.
    return WorkProgress::RunAsideToEnd<ClearOutcome>(
        &m_window, BookmarkTexts::Clearing, m_window.ProgressDelay(),
        [path = database.Path(),
         server = database.IsServer() ? std::optional<ServerAddress>(database.Server()) : std::nullopt,
         base = BackupBase(database, m_services.ProgramDirectory())](const std::atomic<bool>& stop) {
            return server ? ClearCollectionOnServer(*server, base, stop)
                          : ClearCollectionFile(path, base, stop);
        });
}
