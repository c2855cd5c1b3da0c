/*
 * Keeps bookmarks, their categories and the history of addresses as rows reached through
 * m_records, and answers a change to a bookmark or category with an Outcome that separates a
 * request turned down from a database that failed. Changes check what they were given first and
 * report the first check that fails. Those made of several statements then run in a transaction,
 * rolled back when a step they depend on fails. Passwords and OTP secrets pass through a sealing
 * callback or the vault, which need the row's ID and address, so these are known before a secret
 * is written.
 */
#include "BookmarkCollection.h"

#include "AddressCheck.h"
#include "CollectionTexts.h"
#include "RecordTable.h"
#include "RegistrableDomain.h"
#include "SearchIndex.h"
#include "StorageNames.h"

namespace {

using Outcome = BookmarkCollection::Outcome;
using Refusal = BookmarkCollection::Refusal;
using Result = BookmarkCollection::Result;

// The order is relied on in three places: Read fills a BookmarkRecord by position, Add binds its
// values in this order, and Add takes the first four alone for a bookmark without an account. A
// column added or moved here has to be followed in all of them.
const QStringList RowColumns = {
    Columns::Name,         Columns::Address,     Columns::Category,   Columns::Remark, Columns::Account,
    Columns::Password,     Columns::AccountId,   Columns::PasswordId, Columns::IdType, Columns::ButtonId,
    Columns::ButtonIdType, Columns::ControlType, Columns::OtpSecret};

// The request itself is turned down, with a reason the caller can tell apart. NotStored is for a
// database that failed, and carries no such reason.
Outcome Refused(Refusal refusal, const QString& words)
{
    return {Result::Refused, refusal, words, 0};
}

Outcome NotStored(const QString& words)
{
    return {Result::NotStored, Refusal::None, words, 0};
}

// The ID is 0 where the change was not about one bookmark, as in a category's renaming or a move
// of many.
Outcome Done(qint64 id)
{
    return {Result::Done, Refusal::None, {}, id};
}

} // namespace

// Password and OTP secret come back as they are stored; nothing is unsealed here. A failed read
// also gives no rows, so it looks the same as a missing bookmark.
std::optional<BookmarkRecord> BookmarkCollection::Read(qint64 id) const
{
    const QList<QStringList> rows =
        m_records.ReadRows(Tables::Bookmarks, RowColumns, QStringLiteral("ID=?"), {id});
    if (rows.isEmpty())
        return std::nullopt;
    const QStringList& r = rows[0];
    return BookmarkRecord{r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8], r[9], r[10], r[11], r[12]};
}

// An account or a password makes a login; an OTP secret alone does not. The condition starts with
// "and" because OfSite appends it to its own.
QList<BookmarkCollection::SiteBookmark> BookmarkCollection::LoginsOfSite(const QString& address) const
{
    return OfSite(address, QStringLiteral(" and (账号<>'' or 密码<>'')"));
}

QList<BookmarkCollection::SiteBookmark> BookmarkCollection::BookmarksOfSite(const QString& address) const
{
    return OfSite(address, {});
}

// Password and OTP secret leave here only as whether there is one, never as their stored text. The
// parentheses around the site test make an appended condition hold for both of its halves; without
// them it would bind to the "is null" half only.
QList<BookmarkCollection::SiteBookmark> BookmarkCollection::OfSite(const QString& address,
                                                                   const QString& condition) const
{
    QList<SiteBookmark> found;
    const QString site = SiteOfAddress(address);
    // Rows an older qavex or another program wrote have no site until they are given theirs beside
    // the window: meanwhile theirs is worked out here.
    m_records.ForEachRow(Tables::Bookmarks,
                         {Columns::Id, Columns::Name, Columns::Address, Columns::Category, Columns::Account,
                          Columns::Password, Columns::OtpSecret, Columns::Site},
                         QStringLiteral("(站点=? or 站点 is null)") + condition +
                             QStringLiteral(" order by ID"),
                         {site}, [&](const QStringList& row) {
                             // A row whose stored site is the one asked for passes on the first
                             // comparison, so the site is worked out from the address only for the
                             // rest.
                             if (row[7] == site || SiteOfAddress(row[2]) == site)
                                 found.append({row[0].toLongLong(), row[1], row[2], row[3], row[4],
                                               !row[5].isEmpty(), !row[6].isEmpty()});
                             // True asks for the next row. A read that fails midway is not told to
                             // the caller, who gets the rows found until then.
                             return true;
                         });
    return found;
}

// The address is compared as given, with no trimming or other tidying: with and without a trailing
// slash it counts as two.
bool BookmarkCollection::IsStored(const QString& address) const
{
    return m_records.Exists(Tables::Bookmarks, Columns::Address, QStringLiteral("地址=?"), {address});
}

// Where several rows share the address, the first one read is taken; no order is asked for, so
// which one that is is not fixed.
std::optional<qint64> BookmarkCollection::IdOf(const QString& address) const
{
    const QList<QStringList> rows =
        m_records.ReadRows(Tables::Bookmarks, {Columns::Id}, QStringLiteral("地址=?"), {address});
    if (rows.isEmpty())
        return std::nullopt;
    return rows[0][0].toLongLong();
}

QStringList BookmarkCollection::Categories() const
{
    QStringList names;
    m_records.ReadColumn(names, Tables::Categories, Columns::CategoryName);
    return names;
}

bool BookmarkCollection::CategoryExists(const QString& name) const
{
    return m_records.Exists(Tables::Categories, Columns::CategoryName, QStringLiteral("分类名=?"), {name});
}

// All checks come before the transaction, so a refusal leaves nothing to undo. They go from the
// fields alone to the lookup in the database.
Outcome BookmarkCollection::Add(const BookmarkRecord& b, const Sealing& seal)
{
    if (b.name.isEmpty() || b.address.isEmpty() || b.category.isEmpty())
        return Refused(Refusal::FieldsMissing, CollectionTexts::MissingFields);
    if (const QString problem = AddressCheck::Problem(b.address); !problem.isEmpty())
        return Refused(Refusal::AddressNotOpenable, problem);
    // An empty category was caught above as a missing field; this one catches a category made of
    // spaces only.
    if (b.category.trimmed().isEmpty())
        return Refused(Refusal::BlankCategory, CollectionTexts::BlankCategoryName);
    if (IsStored(b.address))
        return Refused(Refusal::AlreadyStored, CollectionTexts::AlreadyBookmarked);
    // Login data is stored only together with an account.
    const bool hasLogin = !b.account.isEmpty();
    // A password given without an account is dropped without a refusal: hasLogin is false, and the
    // row gets its first four columns only. An OTP secret of spaces counts as none.
    const bool hasSecrets = hasLogin && (!b.password.isEmpty() || !b.otpSecret.trimmed().isEmpty());
    // Refused before the insert, since an empty callback could not be called once the row is
    // there.
    if (hasSecrets && !seal)
        return Refused(Refusal::NotSealed, CollectionTexts::AddFailed);
    if (!m_records.BeginTransaction())
        return NotStored(CollectionTexts::AddFailed);
    // A sealed value is bound to its row: the row is made first, then given them.
    bool stored =
        hasLogin
            ? m_records.Insert(Tables::Bookmarks, RowColumns.join(u','),
                               {b.name, b.address, b.category, b.remark, b.account, QString(), b.accountId,
                                b.passwordId, b.idType, b.buttonId, b.buttonIdType, b.controlType, QString()})
            : m_records.Insert(Tables::Bookmarks, RowColumns.mid(0, 4).join(u','),
                               {b.name, b.address, b.category, b.remark});
    // Must be read before another insert, as it tells of the last successful one. After a failed
    // insert it is not this row's ID, but then stored is false and nothing is sealed with it.
    const qint64 id = m_records.LastInsertId();
    bool sealFailed = false;
    if (stored && hasSecrets) {
        // With only one of the two secrets given, the other is sealed as empty text and stored as
        // well.
        const std::optional<QString> password = seal(b.password, {Columns::Password, id, b.address});
        const std::optional<QString> otpSecret =
            password ? seal(b.otpSecret.trimmed(), {Columns::OtpSecret, id, b.address}) : std::nullopt;
        // This one test covers both secrets, because the second is left without a value when the
        // first could not be sealed. It also keeps the update below from reading a value that is
        // not there.
        sealFailed = !otpSecret;
        stored = !sealFailed && m_records.Update(Tables::Bookmarks, QStringLiteral("密码=?,动态验证码密钥=?"),
                                                 QStringLiteral("ID=?"), {*password, *otpSecret, id});
    }
    // When a step failed the commit is not tried. The rollback takes the new row away again, so no
    // bookmark is left with its account but without its secrets.
    if (!stored || !m_records.Commit()) {
        m_records.Rollback();
        return sealFailed ? Refused(Refusal::NotSealed, {}) : NotStored(CollectionTexts::AddFailed);
    }
    return Done(id);
}

// The address is read first because the password is sealed for it. A single update writes all
// columns together, so no transaction is needed. The OTP secret is not among them and stays as it
// was. The callback is called even for an empty password, so it has to be set.
Outcome BookmarkCollection::SaveLogin(qint64 id, const LoginFields& login, const Sealing& seal)
{
    const QList<QStringList> rows =
        m_records.ReadRows(Tables::Bookmarks, {Columns::Address}, QStringLiteral("ID=?"), {id});
    if (rows.isEmpty())
        return Refused(Refusal::Gone, CollectionTexts::BookmarkGone);
    const std::optional<QString> password = seal(login.password, {Columns::Password, id, rows[0][0]});
    if (!password)
        return Refused(Refusal::NotSealed, {});
    if (!m_records.Update(Tables::Bookmarks,
                          QStringLiteral("账号=?,密码=?,账号标识=?,密码标识=?,标识类型=?,按钮标识=?,"
                                         "按钮标识类型=?,控件类型=?"),
                          QStringLiteral("ID=?"),
                          {login.account, *password, login.accountId, login.passwordId, login.idType,
                           login.buttonId, login.buttonIdType, login.controlType, id}))
        return NotStored(CollectionTexts::LoginSaveFailed);
    // An update that matches no row still succeeds. None changed means the bookmark went away
    // between the read above and the update.
    if (m_records.RowsChanged() == 0)
        return Refused(Refusal::Gone, CollectionTexts::BookmarkGone);
    return Done(id);
}

Outcome BookmarkCollection::RenameCategory(const QString& from, const QString& to)
{
    if (to.trimmed().isEmpty())
        return Refused(Refusal::BlankCategory, CollectionTexts::BlankCategoryName);
    // Not merely a shortcut: the name would be found as already there, the rename taken for a
    // merge, and the category's own row deleted.
    if (to == from)
        return Done(0);
    // A name already there takes the bookmarks in: one category of that name, not two.
    const bool merging = CategoryExists(to);
    // The first step that fails skips the rest. Renaming A to B moves A's bookmarks to B; then A's
    // row is deleted if B was there already, or else becomes B.
    if (!m_records.BeginTransaction() ||
        !m_records.Update(Tables::Bookmarks, QStringLiteral("分类=?"), QStringLiteral("分类=?"),
                          {to, from}) ||
        !(merging ? m_records.Delete(Tables::Categories, QStringLiteral("分类名=?"), {from})
                  : m_records.Update(Tables::Categories, QStringLiteral("分类名=?"),
                                     QStringLiteral("分类名=?"), {to, from})) ||
        !m_records.Commit()) {
        m_records.Rollback();
        return NotStored(CollectionTexts::RenameCategoryFailed);
    }
    return Done(0);
}

// The category is neither looked up nor made here. kept, when given, receives the IDs whose update
// failed; a bookmark that no longer exists is not among them but is reported as gone, unless a
// failed update takes precedence.
Outcome BookmarkCollection::MoveToCategory(const QList<qint64>& ids, const QString& category,
                                           QList<qint64>* kept)
{
    // Without a transaction the moves still go ahead, each on its own, and there is no commit to
    // wait for.
    const bool inTransaction = m_records.BeginTransaction();
    QList<qint64> refused;
    bool gone = false;
    for (const qint64 id : ids) {
        if (!m_records.Update(Tables::Bookmarks, QStringLiteral("分类=?"), QStringLiteral("ID=?"),
                              {category, id})) {
            // One failure does not end the loop. With IDs 1, 2 and 3 and only 2 failing, kept
            // becomes {2} and the answer is NotStored, though 1 and 3 are moved once the commit
            // succeeds.
            refused.append(id);
            continue;
        }
        // RowsChanged tells of the latest statement, so it is read before the next update.
        gone = gone || m_records.RowsChanged() == 0;
    }
    // A failed commit undoes the updates that had succeeded too, so kept takes all the IDs.
    if (inTransaction && !m_records.Commit()) {
        m_records.Rollback();
        if (kept)
            *kept = ids;
        return NotStored(CollectionTexts::MoveFailed);
    }
    if (kept)
        *kept = refused;
    if (!refused.isEmpty())
        return NotStored(CollectionTexts::MoveFailed);
    if (gone)
        return Refused(Refusal::Gone, CollectionTexts::BookmarkGone);
    return Done(0);
}

// True only when a row was added. False means the category was there already or could not be
// inserted; the two are not told apart.
bool BookmarkCollection::EnsureCategory(const QString& name)
{
    return !CategoryExists(name) && m_records.Insert(Tables::Categories, Columns::CategoryName, {name});
}

// columns and values run in parallel, one value for each column. Secrets among the values must
// come sealed for the new address. unlock is called only if the vault needs its key for the move
// and is locked; no callback counts as a refusal.
Outcome BookmarkCollection::Change(qint64 id, const QStringList& columns, const QVariantList& values,
                                   PasswordVault& vault, const std::function<bool()>& unlock)
{
    // Is -1 when the change leaves the address alone; the address checks are then skipped.
    const qsizetype addressAt = columns.indexOf(Columns::Address);
    const QString to = addressAt >= 0 ? values.value(addressAt).toString() : QString();
    if (addressAt >= 0) {
        if (const QString problem = AddressCheck::Problem(to); !problem.isEmpty())
            return Refused(Refusal::AddressNotOpenable, problem);
    }
    const QList<QStringList> stored =
        m_records.ReadRows(Tables::Bookmarks, {Columns::Address}, QStringLiteral("ID=?"), {id});
    if (stored.isEmpty())
        return Refused(Refusal::Gone, CollectionTexts::BookmarkGone);
    const QString from = stored[0][0];
    // Two bookmarks of one address could no longer be told apart by it. (The Windows program's
    // collections may hold an address twice already; such a row keeps it.)
    if (addressAt >= 0 && to != from &&
        m_records.Exists(Tables::Bookmarks, Columns::Address, QStringLiteral("地址=? and ID<>?"), {to, id}))
        return Refused(Refusal::AlreadyStored, CollectionTexts::AlreadyBookmarked);
    // Without a new address the vault is given the same one twice.
    const QString newAddress = addressAt >= 0 ? to : from;
    // Asked before the transaction, never in the middle of it.
    if (vault.ReaddressNeedsKey(id, from, newAddress) && !vault.IsUnlocked() && !(unlock && unlock()))
        return {Result::Refused, Refusal::NotSealed, CollectionTexts::NewSiteNeedsUnlock, 0,
                VaultError::None};

    // For a name and an address this makes two "column=?" parts and the arguments {name, address,
    // id}; the ID comes last because the condition's placeholder follows the assignments. Column
    // names become part of the statement's text, and only values are bound.
    QStringList assignments;
    for (const QString& column : columns)
        assignments.append(column + QStringLiteral("=?"));
    QVariantList args = values;
    args.append(id);
    if (!m_records.BeginTransaction())
        return NotStored(CollectionTexts::ModifyFailed);
    // The stored secrets go to the new site first: values given with the change are sealed for it
    // already and replace them.
    if (const VaultError moved = vault.Readdress(id, from, newAddress); moved != VaultError::None) {
        m_records.Rollback();
        // The vault's own error is handed on in place of words.
        return {Result::Refused, Refusal::NotSealed, {}, 0, moved};
    }
    if (!m_records.Update(Tables::Bookmarks, assignments.join(u','), QStringLiteral("ID=?"), args)) {
        m_records.Rollback();
        return NotStored(CollectionTexts::ModifyFailed);
    }
    // The row was deleted after its address was read. The rollback also takes back what moving the
    // secrets may have written.
    if (m_records.RowsChanged() == 0) {
        m_records.Rollback();
        return Refused(Refusal::Gone, CollectionTexts::BookmarkGone);
    }
    if (!m_records.Commit()) {
        m_records.Rollback();
        return NotStored(CollectionTexts::ModifyFailed);
    }
    return Done(id);
}

Outcome BookmarkCollection::Delete(const QList<qint64>& ids, QList<qint64>* deleted)
{
    const bool inTransaction = m_records.BeginTransaction();
    QList<qint64> gone;
    // Many rows a statement: the search index writes out what each statement changed on its own.
    constexpr qsizetype RowsPerStatement = 500;
    // 1200 IDs go as 500, 500 and 200; mid gives a shorter last part by itself.
    for (qsizetype first = 0; first < ids.size(); first += RowsPerStatement) {
        const QList<qint64> part = ids.mid(first, RowsPerStatement);
        QVariantList args;
        for (const qint64 id : part)
            args.append(id);
        // Three IDs give "?,?,?," and, with the last comma cut, "?,?,?": one placeholder for each
        // argument.
        QString marks = QStringLiteral("?,").repeated(part.size());
        marks.chop(1);
        if (m_records.Delete(Tables::Bookmarks, QStringLiteral("ID in (%1)").arg(marks), args)) {
            // An ID counts as deleted when its statement succeeded; whether there was still a row
            // is not checked.
            gone.append(part);
            continue;
        }
        // One row refused: the others still go.
        for (const qint64 id : part)
            if (m_records.Delete(Tables::Bookmarks, QStringLiteral("ID=?"), {id}))
                gone.append(id);
    }
    // After a failed commit none of the deletions stand, so none are reported.
    if (inTransaction && !m_records.Commit()) {
        m_records.Rollback();
        gone.clear();
    }
    if (deleted)
        *deleted = gone;
    // Any ID left over makes the answer NotStored, even when others were deleted; deleted tells
    // which. An empty list is Done.
    return gone.size() < ids.size() ? NotStored(CollectionTexts::DeleteFailed) : Done(0);
}

// No value means the read failed, while an empty list means nothing matched.
std::optional<std::vector<qint64>> BookmarkCollection::Matching(const QString& column,
                                                                const QString& text) const
{
    if (text.contains(QChar(0))) {
        // The database reads a pattern only up to a NUL; such a text is compared here, whole.
        std::vector<qint64> ids;
        const bool read = m_records.ForEachRow(Tables::Bookmarks, {Columns::Id, column}, {}, {},
                                               [&](const QStringList& row) {
                                                   if (row[1].contains(text, Qt::CaseInsensitive))
                                                       ids.push_back(row[0].toLongLong());
                                                   return true;
                                               });
        // A read that broke off gives no value rather than the matches found so far, which would
        // pass for the whole answer.
        return read ? std::optional(std::move(ids)) : std::nullopt;
    }
    // The condition and its arguments belong together: the arguments fill the placeholders in
    // their order.
    const SearchIndex::Condition condition = SearchIndex::Matching(m_records, column, text);
    return m_records.ReadIds(Tables::Bookmarks, condition.where + QStringLiteral(" order by ID"),
                             condition.args);
}

QStringList BookmarkCollection::HistoryAddresses() const
{
    QStringList addresses;
    m_records.ReadColumn(addresses, Tables::History, Columns::Address);
    return addresses;
}

// True only when the address is new and was stored. False covers both one already in the history
// and a failed insert.
bool BookmarkCollection::RecordHistoryAddress(const QString& address)
{
    return !m_records.Exists(Tables::History, Columns::Address, QStringLiteral("地址=?"), {address}) &&
           m_records.Insert(Tables::History, Columns::Address, {address});
}

bool BookmarkCollection::ForgetHistoryAddress(const QString& address)
{
    return m_records.Delete(Tables::History, QStringLiteral("地址=?"), {address});
}

bool BookmarkCollection::ForgetAllHistory()
{
    return m_records.DeleteAll(Tables::History);
}
