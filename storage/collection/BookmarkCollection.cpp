#include "BookmarkCollection.h"

#include "AddressCheck.h"
#include "CollectionTexts.h"
#include "RecordTable.h"
#include "RegistrableDomain.h"
#include "StorageNames.h"

namespace {

using Outcome = BookmarkCollection::Outcome;
using Refusal = BookmarkCollection::Refusal;
using Result = BookmarkCollection::Result;

const QStringList RowColumns = {
    Columns::Name,         Columns::Address,     Columns::Category,   Columns::Remark, Columns::Account,
    Columns::Password,     Columns::AccountId,   Columns::PasswordId, Columns::IdType, Columns::ButtonId,
    Columns::ButtonIdType, Columns::ControlType, Columns::OtpSecret};

Outcome Refused(Refusal refusal, const QString& words)
{
    return {Result::Refused, refusal, words, 0};
}

Outcome NotStored(const QString& words)
{
    return {Result::NotStored, Refusal::None, words, 0};
}

Outcome Done(qint64 id)
{
    return {Result::Done, Refusal::None, {}, id};
}

} // namespace

std::optional<BookmarkRecord> BookmarkCollection::Read(qint64 id) const
{
    const QList<QStringList> rows =
        m_records.ReadRows(Tables::Bookmarks, RowColumns, QStringLiteral("ID=?"), {id});
    if (rows.isEmpty())
        return std::nullopt;
    const QStringList& r = rows[0];
    return BookmarkRecord{r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8], r[9], r[10], r[11], r[12]};
}

QList<BookmarkCollection::SiteBookmark> BookmarkCollection::LoginsOfSite(const QString& address) const
{
    return OfSite(address, QStringLiteral(" and (账号<>'' or 密码<>'')"));
}

QList<BookmarkCollection::SiteBookmark> BookmarkCollection::BookmarksOfSite(const QString& address) const
{
    return OfSite(address, {});
}

QList<BookmarkCollection::SiteBookmark> BookmarkCollection::OfSite(const QString& address,
                                                                   const QString& condition) const
{
    QList<SiteBookmark> found;
    m_records.ForEachRow(Tables::Bookmarks,
                         {Columns::Id, Columns::Name, Columns::Address, Columns::Category, Columns::Account,
                          Columns::Password, Columns::OtpSecret},
                         QStringLiteral("站点=?") + condition + QStringLiteral(" order by ID"),
                         {SiteOfAddress(address)}, [&](const QStringList& row) {
                             found.append({row[0].toLongLong(), row[1], row[2], row[3], row[4],
                                           !row[5].isEmpty(), !row[6].isEmpty()});
                             return true;
                         });
    return found;
}

bool BookmarkCollection::IsStored(const QString& address) const
{
    return m_records.Exists(Tables::Bookmarks, Columns::Address, QStringLiteral("地址=?"), {address});
}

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

Outcome BookmarkCollection::Add(const BookmarkRecord& b, const Sealing& seal)
{
    if (b.name.isEmpty() || b.address.isEmpty() || b.category.isEmpty())
        return Refused(Refusal::FieldsMissing, CollectionTexts::MissingFields);
    if (const QString problem = AddressCheck::Problem(b.address); !problem.isEmpty())
        return Refused(Refusal::AddressNotOpenable, problem);
    if (b.category.trimmed().isEmpty())
        return Refused(Refusal::BlankCategory, CollectionTexts::BlankCategoryName);
    if (IsStored(b.address))
        return Refused(Refusal::AlreadyStored, CollectionTexts::AlreadyBookmarked);
    // Login data is stored only together with an account.
    const bool hasLogin = !b.account.isEmpty();
    const bool hasSecrets = hasLogin && (!b.password.isEmpty() || !b.otpSecret.trimmed().isEmpty());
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
    const qint64 id = m_records.LastInsertId();
    bool sealFailed = false;
    if (stored && hasSecrets) {
        const std::optional<QString> password = seal(b.password, {Columns::Password, id, b.address});
        const std::optional<QString> otpSecret =
            password ? seal(b.otpSecret.trimmed(), {Columns::OtpSecret, id, b.address}) : std::nullopt;
        sealFailed = !otpSecret;
        stored = !sealFailed && m_records.Update(Tables::Bookmarks, QStringLiteral("密码=?,动态验证码密钥=?"),
                                                 QStringLiteral("ID=?"), {*password, *otpSecret, id});
    }
    if (!stored || !m_records.Commit()) {
        m_records.Rollback();
        return sealFailed ? Refused(Refusal::NotSealed, {}) : NotStored(CollectionTexts::AddFailed);
    }
    return Done(id);
}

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
    if (m_records.RowsChanged() == 0)
        return Refused(Refusal::Gone, CollectionTexts::BookmarkGone);
    return Done(id);
}

Outcome BookmarkCollection::RenameCategory(const QString& from, const QString& to)
{
    if (to.trimmed().isEmpty())
        return Refused(Refusal::BlankCategory, CollectionTexts::BlankCategoryName);
    if (to == from)
        return Done(0);
    // A name already there takes the bookmarks in: one category of that name, not two.
    const bool merging = CategoryExists(to);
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

Outcome BookmarkCollection::MoveToCategory(const QList<qint64>& ids, const QString& category,
                                           QList<qint64>* kept)
{
    const bool inTransaction = m_records.BeginTransaction();
    QList<qint64> refused;
    bool gone = false;
    for (const qint64 id : ids) {
        if (!m_records.Update(Tables::Bookmarks, QStringLiteral("分类=?"), QStringLiteral("ID=?"),
                              {category, id})) {
            refused.append(id);
            continue;
        }
        gone = gone || m_records.RowsChanged() == 0;
    }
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

bool BookmarkCollection::EnsureCategory(const QString& name)
{
    return !CategoryExists(name) && m_records.Insert(Tables::Categories, Columns::CategoryName, {name});
}
