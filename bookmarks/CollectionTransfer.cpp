#include "CollectionTransfer.h"

#include "MainWindow.h"

#include "FailureExplanation.h"
#include "PasswordAccess.h"
#include "ServerLink.h"

#include "BookmarkHtmlFile.h"
#include "BookmarkListModel.h"
#include "BookmarkTexts.h"
#include "BookmarkTransfer.h"
#include "BrowserImportDialog.h"
#include "DatabaseFile.h"
#include "OtherCollection.h"
#include "ProgramGlobals.h"
#include "RuntimeServices.h"
#include "SearchIndex.h"
#include "SecretBytes.h"
#include "StorageNames.h"
#include "WorkProgress.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QSet>

CollectionTransfer::CollectionTransfer(MainWindow& window, ProgramGlobals& globals, RuntimeServices& services)
    : QObject(&window), m_window(window), m_globals(globals), m_services(services)
{
}

void CollectionTransfer::ExportData()
{
    QString path;
    if (!m_services.ChooseFile(FileDialogMode::Save, BookmarkTexts::SaveTitle, BookmarkTexts::ExportFilter,
                               path, &m_window))
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".txt");

    WorkProgress progress(&m_window, BookmarkTexts::ExportingBookmarks, m_window.ProgressDelay());
    // Written as the rows are read, and in place only when all was: a cut file is never left.
    const BookmarkTransfer::Exported exported =
        BookmarkTransfer::Export(*m_globals.Database, path, progress.Callback());
    // Closed before a message is shown, so that the progress does not stand beside it.
    progress.Close();
    // One message is shown for each export. The tests run from failure through cancellation to an
    // empty export, so count is looked at only when the export ran to its end.
    if (exported.failed) {
        m_services.ShowMessage(BookmarkTexts::CannotReadBookmarks, MessageStyle::Ok | MessageStyle::ErrorIcon,
                               BookmarkTexts::ErrorTitle, &m_window);
        return;
    }
    if (exported.notWritten) {
        m_services.ShowMessage(BookmarkTexts::CannotWriteFile + QDir::toNativeSeparators(path),
                               MessageStyle::Ok | MessageStyle::ErrorIcon, BookmarkTexts::ErrorTitle,
                               &m_window);
        return;
    }
    if (exported.cancelled) {
        m_services.ShowMessage(BookmarkTexts::ExportCancelled,
                               MessageStyle::Ok | MessageStyle::InformationIcon, {}, &m_window);
        return;
    }
    if (exported.count == 0) {
        m_services.ShowMessage(BookmarkTexts::NothingToExport,
                               MessageStyle::Ok | MessageStyle::InformationIcon, {}, &m_window);
        return;
    }
    m_services.ShowMessage(BookmarkTransfer::Report(exported),
                           MessageStyle::Ok | MessageStyle::InformationIcon, {}, &m_window);
}

void CollectionTransfer::ImportData()
{
    QString path;
    if (!m_services.ChooseFile(FileDialogMode::Open, {}, BookmarkTexts::ImportFilter, path, &m_window))
        return;
    // The suffix only says that this is a database. Both kinds carry .mdb, so the content decides
    // which way it is merged.
    if (path.endsWith(QStringLiteral(".mdb"), Qt::CaseInsensitive)) {
        if (OtherCollection::IsSqliteFile(path))
            MergeOtherCollection(path);
        else
            MergeLegacyDatabase(path);
        return;
    }
    // Used both when the file cannot be opened and when the reading breaks off later.
    const auto cannotRead = [&] {
        m_services.ShowMessage(BookmarkTexts::CannotReadFile + QDir::toNativeSeparators(path),
                               MessageStyle::Ok | MessageStyle::ErrorIcon, BookmarkTexts::ErrorTitle,
                               &m_window);
    };
    // Only a file of the disk's own: a pipe or a device could hold the reading, and the window
    // with it, for ever.
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        cannotRead();
        return;
    }
    // The file is read and parsed a part at a time on a thread of its own while its rows are
    // stored here: a million bookmarks are never held whole, and while the reading is behind the
    // window keeps turning and takes 取消.
    WorkProgress progress(&m_window, BookmarkTexts::ImportingBookmarks, m_window.ProgressDelay());
    // The source is given both file and the progress callback. Declared after them, it is
    // destroyed before them.
    const std::unique_ptr<BookmarkLineSource> lines =
        BookmarkTransfer::Reader(file, path, progress.Callback());
    ImportResult result = ImportLines(*lines, progress);
    progress.Close();
    // Told here with the file's name; ReportImport() has neither the path nor a test for this
    // case.
    if (result.unreadable) {
        cannotRead();
        return;
    }
    // The source reads while ImportLines() draws on it, so its counts are asked for afterwards.
    ReportImport(result, lines->NotPages(), lines->Skipped());
    // result is moved away here, so nothing may use it afterwards.
    ReleaseAside(std::move(result));
}

// Two readings with a choice between them: the first finds the profiles, the second reads only
// those ticked. Their lines are joined and stored as one import, so the user gets one report
// however many profiles were chosen.
void CollectionTransfer::ImportFromBrowsers()
{
    // A profile's files are read beside the window: they may be large, slow or made to hang.
    // "取消" stops the reading where it is, through the flag it looks at.
    const auto cancelled = std::make_shared<std::atomic<bool>>(false);
    // Runs work beside the window; an empty result means that the user gave up. The work holds its
    // own share of the flag, so the flag stays valid even if abandoned work is still looking at it
    // after ImportFromBrowsers() has returned.
    const auto aside = [&]<typename Result>(std::function<Result()> work) {
        WorkProgress reading(&m_window, BookmarkTexts::ReadingBrowserBookmarks, m_window.ProgressDelay());
        std::optional<Result> result = reading.RunAside<Result>(std::move(work));
        if (!result)
            *cancelled = true;
        return result;
    };
    const std::optional<QList<BrowserProfile>> profiles = aside(std::function<QList<BrowserProfile>()>(
        [home = QDir::homePath(), cancelled] { return FindBrowserProfiles(home, cancelled.get()); }));
    if (!profiles)
        return;
    if (profiles->isEmpty()) {
        m_services.ShowMessage(BookmarkTexts::NoBrowserBookmarks,
                               MessageStyle::Ok | MessageStyle::InformationIcon, {}, &m_window);
        return;
    }
    QStringList refused;
    for (const BrowserProfile& profile : *profiles) {
        if (profile.refused != BrowserProfile::Refusal::None)
            refused.append(BookmarkTexts::ProfileRefusal.arg(
                profile.browser + QStringLiteral(" – ") + profile.name, RefusalText(profile.refused)));
    }
    // With every profile refused the dialog would offer nothing to tick, so the reasons are shown
    // at once. With 1 of 3 refused, the dialog opens and lists that one disabled.
    if (refused.size() == profiles->size()) {
        m_services.ShowMessage(BookmarkTexts::BrowserBookmarksRefused + refused.join(u'\n'),
                               MessageStyle::Ok | MessageStyle::WarningIcon, BookmarkTexts::ErrorTitle,
                               &m_window);
        return;
    }
    BrowserImportDialog dialog(*profiles, &m_window);
    if (dialog.exec() != QDialog::Accepted)
        return;
    using Read = QList<std::pair<BrowserProfile, std::optional<BookmarkHtmlFile::Contents>>>;
    const std::optional<Read> read =
        aside(std::function<Read()>([chosen = dialog.ChosenProfiles(), cancelled] {
            Read all;
            for (BrowserProfile profile : chosen) {
                // The reason for a failed reading is written into this copy of the profile, so the
                // copy may be moved into the result only after the call.
                std::optional<BookmarkHtmlFile::Contents> contents =
                    ReadBrowserProfile(profile, cancelled.get(), &profile.refused);
                all.append({std::move(profile), std::move(contents)});
            }
            return all;
        }));
    // Cancelled during the second reading: nothing has been stored yet, and a result marked
    // cancelled gets the same message as a cancelled import.
    if (!read) {
        ImportResult stopped;
        stopped.cancelled = true;
        ReportImport(stopped, 0);
        return;
    }
    BookmarkHtmlFile::Contents all;
    for (const auto& [profile, contents] : *read) {
        // A profile that was readable when it was listed can still fail now. It is named and
        // skipped, and the others are imported.
        if (!contents) {
            m_services.ShowMessage(
                BookmarkTexts::BrowserProfileUnreadable.arg(
                    profile.browser + QStringLiteral(" – ") + profile.name, RefusalText(profile.refused)),
                MessageStyle::Ok | MessageStyle::WarningIcon, BookmarkTexts::ErrorTitle, &m_window);
            continue;
        }
        all.lines += contents->lines;
        all.notPages += contents->notPages;
        all.tooLong += contents->tooLong;
    }
    ImportResult result = ImportLines(all.lines);
    // This count was made while the profiles were read, before ImportLines(), so it is carried
    // over by hand; above zero it makes ReportImport() show a warning.
    result.tooLong = all.tooLong;
    ReportImport(result, all.notPages);
}

// Cancellation is tested before stored: the result made for a cancelled browser reading has
// nothing stored and would otherwise be told as a failure.
void CollectionTransfer::ReportImport(const ImportResult& result, int notPages,
                                      const QList<BookmarkTextFile::Skipped>& skipped)
{
    if (result.cancelled) {
        m_services.ShowMessage(BookmarkTexts::ImportCancelled,
                               MessageStyle::Ok | MessageStyle::InformationIcon, {}, &m_window);
        return;
    }
    if (!result.stored) {
        const RecordTable& database = *m_globals.Database;
        // A server that went away is told with the database's own last error; other failures go to
        // ReportRefusedChange().
        if (database.IsServer() && (database.ConnectionLost() || !database.IsOpen())) {
            m_window.Server().LossToldByAct();
            m_services.ShowMessage(
                FailureExplanation::WithDetail(BookmarkTexts::ImportLostServer, database.LastError()),
                MessageStyle::Ok | MessageStyle::ErrorIcon, BookmarkTexts::ErrorTitle, &m_window);
            return;
        }
        m_window.ReportRefusedChange(BookmarkTexts::AddFailed);
        return;
    }
    const QString report = BookmarkTransfer::Report(result, notPages, skipped);
    // Only what was lost calls for the warning icon; repeated addresses and entries that are not
    // pages do not. With 10 added and 3 repeated the icon stays informational, while a single
    // refused line changes it.
    const bool lost =
        result.refused > 0 || result.categoriesRefused > 0 || result.tooLong > 0 || !skipped.isEmpty();
    m_services.ShowMessage(
        report, MessageStyle::Ok | (lost ? MessageStyle::WarningIcon : MessageStyle::InformationIcon), {},
        &m_window);
}

// The overloads build on one another: this one supplies a progress, the next wraps the list in a
// source, and the last does the work.
CollectionTransfer::ImportResult CollectionTransfer::ImportLines(const QList<BookmarkTextFile::Line>& lines)
{
    WorkProgress progress(&m_window, BookmarkTexts::ImportingBookmarks, m_window.ProgressDelay());
    return ImportLines(lines, progress);
}

CollectionTransfer::ImportResult CollectionTransfer::ImportLines(const QList<BookmarkTextFile::Line>& lines,
                                                                 WorkProgress& progress)
{
    BookmarkListSource source(lines);
    return ImportLines(source, progress);
}

// Stores the lines, then brings the window up to date with as little reading as it can. The
// category is read again after a search, or when the result holds texts for only part of the new
// rows; otherwise the new rows are appended to what is on show.
CollectionTransfer::ImportResult CollectionTransfer::ImportLines(BookmarkLineSource& lines,
                                                                 WorkProgress& progress)
{
    ImportResult result = BookmarkTransfer::Store(*m_globals.Database, lines, progress.Callback());
    for (const QString& category : result.newCategories)
        m_window.ShowNewCategory(category);
    // The list shows what the selected category holds: after a search, the category highlighted
    // is read again; otherwise the new rows of that category (all of them under "显示全部") come
    // at its end, in the order they were stored, without reading the list again.
    const int row = m_window.SelectedCategoryRow();
    // With no category selected, row is -1 and selected stays empty; the appending below then
    // treats the list like "显示全部".
    const QString selected = row >= 0 ? m_window.列表框_分类->item(row)->text() : QString();
    const bool all = selected == BookmarkTexts::ShowAll;
    if (result.added > 0 && m_window.ShowingMatches() && row >= 0) {
        m_window.FillBookmarkList(all ? QString() : selected);
        return result;
    }
    // Rows of one category: its list is read again when they are many (the import keeps the texts
    // of the first only).
    if (!all && row >= 0 && result.firstAdded.size() < result.addedIds.size()) {
        m_window.FillBookmarkList(selected);
        return result;
    }
    // The first screens' texts come with them; the rest, read when shown, by ID only (a million
    // rows copied whole would hold the window).
    QList<BookmarkListModel::Row> shown;
    // Under a single category, rows stored in other categories are passed over here, since they do
    // not belong in the list on show.
    for (const BookmarkTransfer::StoredLine& added : result.firstAdded) {
        const BookmarkTextFile::Line& line = added.line;
        if (all || row < 0 || line.category == selected)
            shown.append({{line.name, line.address, line.category, line.remark}, false, added.id});
    }
    m_window.Bookmarks().AppendRows(std::move(shown));
    // The IDs start where the rows with texts ended, so none is missing or doubled: with 1000 rows
    // added and 200 in firstAdded, From(200) gives the other 800. A single category needs no IDs,
    // because it gets this far only when firstAdded covers all the added rows.
    if (all || row < 0)
        m_window.Bookmarks().AppendIds(result.addedIds.From(result.firstAdded.size()));
    m_window.FitColumns();
    return result;
}

void CollectionTransfer::MergeLegacyDatabase(const QString& path)
{
    // The reader process may take seconds on a damaged file: the window turns meanwhile, and 取消
    // ends the reader with nothing merged.
    std::optional<LegacyDatabase> legacy;
    {
        WorkProgress reading(&m_window, BookmarkTexts::ReadingLegacyDatabase, m_window.ProgressDelay());
        legacy = ReadLegacyDatabase(path, [&reading] { return reading.Step(0, 0); });
        // Tested before legacy, since a cancelled reading may leave it empty and would then be
        // told as a file of the wrong kind.
        if (reading.Cancelled()) {
            m_services.ShowMessage(BookmarkTexts::ImportCancelled,
                                   MessageStyle::Ok | MessageStyle::InformationIcon, {}, &m_window);
            return;
        }
    }
    if (!legacy) {
        m_services.ShowMessage(BookmarkTexts::NotALegacyDatabase + QDir::toNativeSeparators(path),
                               MessageStyle::Ok | MessageStyle::ErrorIcon, BookmarkTexts::ErrorTitle,
                               &m_window);
        return;
    }
    // This kind of file comes without a list of one-time code secrets and without a count of
    // secrets left out.
    MergeRows(*legacy, {}, 0, BookmarkTexts::LegacyMerged);
}

void CollectionTransfer::MergeOtherCollection(const QString& path)
{
    const std::unique_ptr<OtherCollection> other = OtherCollection::Open(path);
    if (!other) {
        m_services.ShowMessage(BookmarkTexts::NotACollection + QDir::toNativeSeparators(path),
                               MessageStyle::Ok | MessageStyle::ErrorIcon, BookmarkTexts::ErrorTitle,
                               &m_window);
        return;
    }
    // Its own primary password opens its passwords; without it the bookmarks come, their passwords
    // do not, and the result says how many stayed behind.
    other->Vault().SetWaiter([this](const std::function<bool()>& finished) {
        return WorkProgress(&m_window, BookmarkTexts::CheckingPrimaryPassword, m_window.ProgressDelay())
            .WaitFor(finished);
    });
    if (other->Protection() == PasswordProtection::PrimaryPassword) {
        const QString name = QFileInfo(path).fileName();
        // Three tries at most, and only WrongPassword leads to another. Success, a different error
        // or a cancelled question leaves the loop, and the reading goes on with the vault in
        // whatever state it is then.
        for (int attempt = 0; attempt < 3; ++attempt) {
            QString typed;
            if (!m_services.AskPassword((attempt == 0 ? BookmarkTexts::OtherPrimaryPassword
                                                      : BookmarkTexts::OtherPrimaryPasswordAgain)
                                            .arg(name),
                                        BookmarkTexts::ImportData, typed, &m_window))
                break;
            const VaultError error = other->Vault().Unlock(typed);
            // Wiped before the error is looked at, so the text goes whether the loop ends here or
            // asks again.
            WipeText(typed);
            if (error != VaultError::WrongPassword)
                break;
        }
    }
    std::optional<OtherCollection::Rows> read = other->Read();
    // The waiter refers to this object's window and is withdrawn once unlocking and reading are
    // over, before any message.
    other->Vault().SetWaiter({});
    if (!read) {
        m_services.ShowMessage(BookmarkTexts::NotACollection + QDir::toNativeSeparators(path),
                               MessageStyle::Ok | MessageStyle::ErrorIcon, BookmarkTexts::ErrorTitle,
                               &m_window);
        return;
    }
    MergeRows(read->rows, read->otpSecrets, read->leftOut, BookmarkTexts::CollectionMerged);
    // Rows begin with the ID, which LegacyBookmarkColumns() does not list, hence the 1: 账号, at 4
    // in that list, is row[5].
    const qsizetype passwordColumn = 1 + LegacyBookmarkColumns().indexOf(Columns::Password);
    for (QVariantList& row : read->rows.bookmarks) {
        // QString shares its text between copies and detaches when written to. The row's value is
        // cleared first, so that the row no longer shares the text and does not force the wipe
        // onto a fresh copy.
        QString password = row[passwordColumn].toString();
        row[passwordColumn].clear();
        WipeText(password);
    }
    for (QString& secret : read->otpSecrets)
        WipeText(secret);
}

void CollectionTransfer::MergeRows(const LegacyDatabase& merged, const QStringList& otpSecrets, int leftOut,
                                   const QString& done)
{
    const LegacyDatabase* legacy = &merged;
    RecordTable& database = *m_globals.Database;
    const auto known = [&](const QString& table, const QString& column) {
        QStringList values;
        database.ReadColumn(values, table, column);
        return QSet<QString>(values.begin(), values.end());
    };
    QSet<QString> addresses = known(Tables::Bookmarks, Columns::Address);
    QSet<QString> categories = known(Tables::Categories, Columns::CategoryName);
    QSet<QString> history = known(Tables::History, Columns::Address);

    // The old file's passwords are plain; a protected collection takes them sealed. The primary
    // password is asked before the transaction, not in the middle of it.
    PasswordAccess passwords(*m_globals.Vault, m_services, &m_window);
    const int passwordColumn = 1 + int(LegacyBookmarkColumns().indexOf(Columns::Password));
    const bool anyPassword =
        std::any_of(legacy->bookmarks.begin(), legacy->bookmarks.end(),
                    [&](const QVariantList& row) { return !row[passwordColumn].toString().isEmpty(); }) ||
        std::any_of(otpSecrets.begin(), otpSecrets.end(),
                    [](const QString& secret) { return !secret.isEmpty(); });
    if (anyPassword && !passwords.Unlock())
        return;
    if (!database.BeginTransaction())
        return;
    // The search index takes the merged rows in one statement at the end.
    const std::optional<qint64> indexedUpTo = SearchIndex::SetAside(database);
    bool ok = true;
    QList<BookmarkListModel::Row> added;
    for (qsizetype at = 0; at < legacy->bookmarks.size(); ++at) {
        const QVariantList& row = legacy->bookmarks[at];
        // Columns: ID, 名称, 地址, 分类, 备注, 账号, …
        const QString address = row[2].toString();
        if (addresses.contains(address))
            continue;
        QVariantList values = row.mid(1);
        const QString plain = row[passwordColumn].toString();
        // A sealed password is bound to its row: the row is made first, then given it.
        values[passwordColumn - 1] = QString();
        ok = ok && database.Insert(Tables::Bookmarks, LegacyBookmarkColumns().join(u','), values);
        const qint64 id = database.LastInsertId();
        if (ok && !plain.isEmpty()) {
            const std::optional<QString> stored = passwords.Seal(plain, {Columns::Password, id, address});
            ok = stored && database.Update(Tables::Bookmarks, QStringLiteral("密码=?"),
                                           QStringLiteral("ID=?"), {*stored, id});
        }
        if (const QString secret = otpSecrets.value(at); ok && !secret.isEmpty()) {
            const std::optional<QString> stored = passwords.Seal(secret, {Columns::OtpSecret, id, address});
            ok = stored && database.Update(Tables::Bookmarks, QStringLiteral("动态验证码密钥=?"),
                                           QStringLiteral("ID=?"), {*stored, id});
        }
        addresses.insert(address);
        added.append({{row[1].toString(), address, row[3].toString(), row[4].toString()},
                      !row[5].toString().isEmpty(),
                      id});
    }
    QStringList newCategories;
    for (const QVariantList& row : legacy->categories) {
        const QString name = row[1].toString();
        if (categories.contains(name))
            continue;
        ok = ok && database.Insert(Tables::Categories, Columns::CategoryName, {row[1]});
        categories.insert(name);
        newCategories.append(name);
    }
    int newHistory = 0;
    for (const QVariantList& row : legacy->history) {
        if (history.contains(row[1].toString()))
            continue;
        ok = ok && database.Insert(Tables::History, Columns::Address, {row[1]});
        history.insert(row[1].toString());
        ++newHistory;
    }
    ok = ok &&
         (!indexedUpTo || (SearchIndex::Take(database, *indexedUpTo, database.LargestId(Tables::Bookmarks)) &&
                           SearchIndex::Follow(database)));
    if (!ok || !database.Commit()) {
        database.Rollback();
        m_window.ReportRefusedChange(BookmarkTexts::AddFailed);
        return;
    }
    const int bookmarks = int(added.size());
    m_window.Bookmarks().AppendRows(std::move(added));
    for (const QString& category : newCategories)
        m_window.ShowNewCategory(category);
    m_window.FitColumns();
    m_services.ShowMessage(done.arg(bookmarks).arg(newCategories.size()).arg(newHistory) +
                               (leftOut > 0 ? BookmarkTexts::SecretsLeftOut.arg(leftOut) : QString()),
                           leftOut > 0 ? MessageStyle::Ok | MessageStyle::WarningIcon
                                       : MessageStyle::Ok | MessageStyle::InformationIcon,
                           {}, &m_window);
}
