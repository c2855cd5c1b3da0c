#pragma once

#include "BookmarkRecord.h"
#include "PasswordVault.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class RecordTable;

// The door to the collection for every caller — the main window, the browser window, the command
// line and the browser extension's host: what more than one of them does, with the checks 添加 makes,
// each failure said in words a window can show. Sealing is the caller's (it may have to ask for the
// primary password first, never in the middle of a transaction): a call that stores a secret is
// given the sealing to use once the row has its ID.
class BookmarkCollection {
public:
    // What became of a change. Refused: a check or the rows said no, `words` say why. NotStored: the
    // database failed, `words` name the act; the database's own state says the rest (a server away,
    // another machine's row), which the caller explains as it explains other failures.
    enum class Result { Done, Refused, NotStored };
    // Which check refused, for a caller that shows some more gravely than others.
    enum class Refusal {
        None,
        FieldsMissing,
        AddressNotOpenable,
        BlankCategory,
        AlreadyStored,
        Gone,
        NotSealed
    };
    struct Outcome {
        Result result = Result::Done;
        Refusal refusal = Refusal::None;
        // Empty for NotSealed: the sealing has said why.
        QString words;
        // The row added or changed.
        qint64 id = 0;
        // Why the row's sealed secrets could not go along to its new site (Refusal::NotSealed).
        VaultError vault = VaultError::None;
        bool Done() const { return result == Result::Done; }
    };
    // A bookmark of a site, as offered to log in with: no secret leaves here.
    struct SiteBookmark {
        qint64 id = 0;
        QString name;
        QString address;
        QString category;
        QString account;
        bool hasPassword = false;
        bool hasOtpSecret = false;
    };
    // A login the user sent by hand in a browser, to be kept in a bookmark.
    struct LoginFields {
        QString account;
        QString password;
        QString accountId;
        QString passwordId;
        QString idType;
        QString buttonId;
        QString buttonIdType;
        QString controlType;
    };
    // Seals `plain` for its place; nullopt when it could not (and has said why).
    using Sealing = std::function<std::optional<QString>(const QString& plain, const SealPlace& place)>;

    explicit BookmarkCollection(RecordTable& records) : m_records(records) {}

    // The row as stored (secrets sealed as they are); nullopt when there is none of that ID.
    std::optional<BookmarkRecord> Read(qint64 id) const;
    // The bookmarks of the site `address` belongs to (the registrable domain, by the indexed column
    // 站点) that hold an account or a password, in the order they were added. The caller applies
    // its own rule for scheme and port.
    QList<SiteBookmark> LoginsOfSite(const QString& address) const;
    // Every bookmark of that site, with a login or not.
    QList<SiteBookmark> BookmarksOfSite(const QString& address) const;
    bool IsStored(const QString& address) const;
    // The bookmark of this address; nullopt when none is stored.
    std::optional<qint64> IdOf(const QString& address) const;
    QStringList Categories() const;
    bool CategoryExists(const QString& name) const;

    // 添加: name, address and category given, an address a browser opens, not stored yet. The row
    // and its secrets are stored together or not at all; the category is added after it when new.
    // `seal` is needed when the bookmark carries an account with a password or a secret.
    Outcome Add(const BookmarkRecord& bookmark, const Sealing& seal = {});
    // A login kept in bookmark `id`: account, sealed password and the fields' identifiers.
    Outcome SaveLogin(qint64 id, const LoginFields& login, const Sealing& seal);
    // Bookmarks and category renamed together; onto a name that exists, the two become one.
    Outcome RenameCategory(const QString& from, const QString& to);
    // Moves these bookmarks into `category` in one transaction; those the database refused stay
    // where they were and are given in `kept` (all of them when the transaction failed). One deleted
    // meanwhile (on another machine) is said, and counts as gone from its category.
    Outcome MoveToCategory(const QList<qint64>& ids, const QString& category, QList<qint64>* kept = nullptr);
    // Adds the category unless it is there; true when it was added now.
    bool EnsureCategory(const QString& name);

    // 修改 of bookmark `id`: `columns` given `values`. A new address must be one a browser opens and
    // no other bookmark's. When the address goes to another site, the row's sealed secrets are
    // sealed again for it in the same transaction; `unlock` is asked first when that needs the
    // primary password (false: nothing changes, NotSealed). A row deleted meanwhile is Gone.
    Outcome Change(qint64 id, const QStringList& columns, const QVariantList& values, PasswordVault& vault,
                   const std::function<bool()>& unlock = {});
    // Deletes these bookmarks in one transaction; `deleted` names those that went (none when the
    // transaction failed).
    Outcome Delete(const QList<qint64>& ids, QList<qint64>* deleted = nullptr);
    // The bookmarks whose `column` (名称 or 地址) holds `text` as it is typed, letters without
    // case, in stored order; nullopt when they could not be read.
    std::optional<std::vector<qint64>> Matching(const QString& column, const QString& text) const;

    // The addresses typed into the browser, oldest first.
    QStringList HistoryAddresses() const;
    // Keeps `address` unless it is kept already; true when it was added now.
    bool RecordHistoryAddress(const QString& address);
    bool ForgetHistoryAddress(const QString& address);
    bool ForgetAllHistory();

private:
    QList<SiteBookmark> OfSite(const QString& address, const QString& condition) const;

    RecordTable& m_records;
};
