/*
 * Moves the program between the local file and a PostgreSQL server. The dialog is repeated until
 * it is cancelled, the local file is chosen, or a usable server has been looked at and opened on a
 * trial connection. A server without a collection gets its tables, and on request a copy of the
 * present bookmarks, over that connection. Only then is the new location written, and the shared
 * database object closed and reopened in place, followed by the link and the window's reload.
 * Leaving before the location is written keeps the present database open.
 */
#include "DatabaseLocationSwitch.h"

#include "FailureExplanation.h"

#include "BookmarkTexts.h"
#include "CollectionCopy.h"
#include "DatabaseFile.h"
#include "DatabaseLocationDialog.h"
#include "MessageStyle.h"
#include "PasswordVault.h"
#include "ProgramGlobals.h"
#include "RecordTable.h"
#include "RuntimeServices.h"
#include "ServerLink.h"
#include "ServerLook.h"
#include "ServerSchema.h"
#include "SettingsKeys.h"
#include "StorageNames.h"
#include "SystemKeyring.h"
#include "WorkProgress.h"

#include <QDir>

#include <memory>

namespace T = BookmarkTexts;

// The references are kept, so what they name must outlive this object. The reload function is
// called after the shared database has been closed and pointed at its new place.
DatabaseLocationSwitch::DatabaseLocationSwitch(ProgramGlobals& globals, RuntimeServices& services,
                                               ServerLink& link, QWidget* window, int progressDelayMs,
                                               std::function<void()> reload)
    : m_globals(globals), m_services(services), m_link(link), m_window(window),
      m_progressDelayMs(progressDelayMs), m_reload(std::move(reload))
{
}

void DatabaseLocationSwitch::Choose()
{
    RecordTable& database = *m_globals.Database;
    const IniFile settings = m_globals.Settings();
    // With the local file in use, the address from the settings only prefills the dialog; the null
    // pointer passed below is what selects the local button.
    const ServerAddress current = database.IsServer() ? database.Server() : ReadServerAddress(settings);
    DatabaseLocationDialog dialog(database.IsServer() ? &current : nullptr, current, m_services, m_window);
    dialog.SetProgressDelay(m_progressDelayMs);
    // A server that cannot be used is said and the dialog opens again with what was typed.
    std::unique_ptr<RecordTable> remote;
    // The dialog lives outside the loop, so each continue shows it again with its fields intact.
    // The loop is left by break in two states: local file chosen with remote null, or server
    // chosen with remote open.
    for (;;) {
        if (dialog.exec() != QDialog::Accepted)
            return;
        if (!dialog.ServerChosen())
            break;
        // Looked at beside the window first: a server that never answers shows progress and takes
        // 取消, after which the dialog comes back with what was typed.
        WorkProgress progress(m_window, T::ConnectingToServer, m_progressDelayMs);
        // The typed address is copied before the work starts, so the look does not read the
        // dialog's widgets from elsewhere.
        const std::optional<ServerLook> look =
            progress.RunAsideStoppable<ServerLook>([server = dialog.Server()](const std::atomic<bool>& stop) {
                return LookAtServer(server, &stop);
            });
        if (!look)
            continue;
        if (!look->reached) {
            m_services.ShowMessage(FailureExplanation::Server(T::CannotReachServer, look->error),
                                   MessageStyle::Ok | MessageStyle::ErrorIcon, T::ErrorTitle, m_window);
            continue;
        }
        // An empty database and one with a collection both go on; one with only foreign tables is
        // refused before anything is created in it.
        if (look->holds == ServerLook::Holds::OtherTables) {
            m_services.ShowMessage(T::ServerHoldsOtherTables, MessageStyle::Ok | MessageStyle::WarningIcon,
                                   T::ErrorTitle, m_window);
            continue;
        }
        // It answered a moment ago: this connection is the window's own, on its thread.
        remote = std::make_unique<RecordTable>();
        // Opening can still fail after a good look, so it is checked again. A later pass replaces
        // the failed object with a fresh one.
        if (!remote->OpenServer(dialog.Server())) {
            m_services.ShowMessage(FailureExplanation::Server(T::CannotReachServer, remote->LastError()),
                                   MessageStyle::Ok | MessageStyle::ErrorIcon, T::ErrorTitle, m_window);
            continue;
        }
        break;
    }
    if (!dialog.ServerChosen()) {
        // The local file is already open, so there is nothing to switch. If it is not open, the
        // steps below run and try to open it again.
        if (!database.IsServer() && database.IsOpen())
            return;
        // A null address records the local file. This is written before the close, so a failed
        // write leaves the present database in use.
        if (!WriteDatabaseLocation(settings, nullptr)) {
            m_services.ShowMessage(T::CannotWriteLocation, MessageStyle::Ok | MessageStyle::ErrorIcon,
                                   T::ErrorTitle, m_window);
            return;
        }
        // The order matters: the old database is closed and the vault locked before the new one is
        // prepared, so an unlocked state does not carry over to another collection. The reload
        // comes last because it needs the new database in place.
        database.Close();
        m_globals.Vault->Lock();
        PrepareDatabase(database, m_services.ProgramDirectory(), settings);
        m_link.NoteAway();
        m_reload();
        m_services.ShowMessage(
            T::NowInLocalFile.arg(QDir::toNativeSeparators(DatabasePath(m_services.ProgramDirectory()))),
            MessageStyle::Ok | MessageStyle::InformationIcon, {}, m_window);
        return;
    }

    ServerAddress server = dialog.Server();
    // An existing collection is used as it stands, with no offer to copy. A false answer ends the
    // switch with settings and open database unchanged.
    if (!ServerSchema::Exists(*remote) && !MakeServerCollection(*remote))
        return;
    // The password goes to the keyring, never into qavex.ini; without one libpq looks in ~/.pgpass.
    bool inKeyring = false;
    // A keyring failure only warns and the switch goes on. The flag stays false both then and for
    // an empty password, and is stored with the location below.
    if (!server.password.isEmpty()) {
        const SystemKeyring::Answer written =
            SystemKeyring().Write(ServerSchema::KeyringItem(server), server.password.toUtf8());
        if (!written.ok)
            m_services.ShowMessage(FailureExplanation::KeyringServerPassword(written.error),
                                   MessageStyle::Ok | MessageStyle::WarningIcon, T::ErrorTitle, m_window);
        inKeyring = written.ok;
    }
    if (!WriteDatabaseLocation(settings, &server) ||
        !settings.Write(Settings::ServerPasswordInKeyring,
                        inKeyring ? Settings::TrueText : Settings::FalseText)) {
        m_services.ShowMessage(T::CannotWriteLocation, MessageStyle::Ok | MessageStyle::ErrorIcon,
                               T::ErrorTitle, m_window);
        return;
    }
    // The trial connection has done its work once the tables exist; the shared object now opens
    // its own.
    remote.reset();
    database.Close();
    m_globals.Vault->Lock();
    // The result is held so that the password in this copy is overwritten whether or not the
    // opening succeeded.
    const bool opened = database.OpenServer(server);
    server.password.fill(u'\0');
    // No return here: the settings already name the server, so the link and the window are still
    // brought up to date. Only the closing success message is left out.
    if (!opened) {
        m_services.ShowMessage(FailureExplanation::Server(T::CannotReachServer, database.LastError()),
                               MessageStyle::Ok | MessageStyle::ErrorIcon, T::ErrorTitle, m_window);
    }
    m_link.NoteAway();
    m_reload();
    m_link.Watch();
    if (opened)
        m_services.ShowMessage(T::NowOnServer.arg(database.Server().Label()),
                               MessageStyle::Ok | MessageStyle::InformationIcon, {}, m_window);
}

// Called only for a server without a collection. True means that its tables now exist, filled or
// empty; false means the user has been told why or has cancelled, and the caller must stop.
bool DatabaseLocationSwitch::MakeServerCollection(RecordTable& remote)
{
    RecordTable& local = *m_globals.Database;
    // A database that is not open gives no rows and so counts as 0 bookmarks; a single row holding
    // "120" gives 120.
    const QList<QStringList> count = local.IsOpen()
                                         ? local.ReadRows(Tables::Bookmarks, {QStringLiteral("count(*)")}, {})
                                         : QList<QStringList>();
    const int bookmarks = count.isEmpty() ? 0 : count[0][0].toInt();
    // With 0 bookmarks the question is not asked and empty tables are made. Answering no leads to
    // the same place.
    const bool copy =
        bookmarks > 0 && m_services.ShowMessage(T::OfferCopyUp.arg(bookmarks),
                                                MessageStyle::YesNo | MessageStyle::QuestionIcon,
                                                T::QuestionTitle, m_window) == MessageAnswer::Yes;
    // An authenticator secret is as much a password as the password itself.
    if (copy &&
        local.Exists(Tables::Bookmarks, Columns::Id, QStringLiteral("密码<>'' or 动态验证码密钥<>''")) &&
        m_globals.Vault->Protection() != PasswordProtection::PrimaryPassword) {
        m_services.ShowMessage(T::CopyUpNeedsPrimaryPassword, MessageStyle::Ok | MessageStyle::WarningIcon,
                               T::ErrorTitle, m_window);
        // Refused before any table is made on the server.
        return false;
    }
    if (!copy) {
        if (ServerSchema::Create(remote))
            return true;
        m_services.ShowMessage(FailureExplanation::Server(T::CannotMakeServerTables, remote.LastError()),
                               MessageStyle::Ok | MessageStyle::ErrorIcon, T::ErrorTitle, m_window);
        return false;
    }
    WorkProgress progress(m_window, T::CopyingUp, m_progressDelayMs);
    // Create is not called on this path; the table-making function is handed to the copy instead.
    const CopiedCollection copied =
        CopyCollection(local, remote, progress.Callback(), ServerSchema::CreateTables);
    // Checked before the result, so that a cancelled copy is not reported as a failed one.
    if (progress.Cancelled())
        return false;
    if (!copied.ok) {
        m_services.ShowMessage(FailureExplanation::Server(T::CopyUpFailed, remote.LastError()),
                               MessageStyle::Ok | MessageStyle::ErrorIcon, T::ErrorTitle, m_window);
        return false;
    }
    // Repeats are mentioned only when there were some: with 0 the report ends after the three
    // counts, with 3 a further text gives that number.
    QString report = T::CopiedUp.arg(copied.bookmarks).arg(copied.categories).arg(copied.history);
    if (copied.repeated > 0)
        report += T::CopiedUpRepeated.arg(copied.repeated);
    m_services.ShowMessage(report, MessageStyle::Ok | MessageStyle::InformationIcon, {}, m_window);
    return true;
}
