/*
 * Looks under a home folder for browser bookmark stores and reads each one found in full, so the
 * count in a listed profile comes from the same reading that ReadBrowserProfile gives a caller.
 * FindBrowserProfiles hands each candidate to AddProfile, which calls ReadBrowserProfile; that
 * picks ReadPlaces or ReadJson by the profile's kind. Both readers gather links through AddLink,
 * which applies the address rules and keeps the tallies in one Contents. The reason for a refusal
 * travels beside the result in a separate reference, and ReadBrowserProfile settles its final
 * value.
 */
#include "BrowserProfiles.h"

#include "ForeignDatabase.h"
#include "TransferTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace {

// The JSON family: folder under ~/.config and the browser's name.
const QList<std::pair<QString, QString>> JsonBrowsers = {
    {QStringLiteral("google-chrome"), QStringLiteral("Google Chrome")},
    {QStringLiteral("google-chrome-beta"), QStringLiteral("Google Chrome Beta")},
    {QStringLiteral("chromium"), QStringLiteral("Chromium")},
    {QStringLiteral("microsoft-edge"), QStringLiteral("Microsoft Edge")},
    {QStringLiteral("BraveSoftware/Brave-Browser"), QStringLiteral("Brave")},
    {QStringLiteral("vivaldi"), QStringLiteral("Vivaldi")},
    {QStringLiteral("opera"), QStringLiteral("Opera")},
};

// The places family's own top folders; tags are labels on bookmarks kept elsewhere, not folders.
const QString TagsRoot = QStringLiteral("tags________");
// Compared with a folder's guid, not its title, while ReadPlaces climbs from a bookmark; the climb
// stops at one of these, so their own titles never enter a category.
const QStringList PlacesRoots = {QStringLiteral("root________"), QStringLiteral("menu________"),
                                 QStringLiteral("toolbar_____"), QStringLiteral("unfiled_____"),
                                 QStringLiteral("mobile______"), TagsRoot};

// A bookmark store larger than this is not a browser's.
constexpr qint64 LargestStoreBytes = qint64(256) << 20;
// Longer, an address is no page's (browsers stop near 2 MB, sites far below); a name is cut.
constexpr qsizetype LongestAddress = 64 * 1024;
constexpr qsizetype LongestName = 1024;

// Cuts before simplifying, so the whitespace pass never runs over more than LongestName
// characters. Line breaks and runs of blanks become single spaces, and the result may be shorter
// than the limit.
QString Name(const QString& text)
{
    return text.left(LongestName).simplified();
}

// A bookmark into `out`, or counted as left out.
void AddLink(const QString& name, const QString& address, const QStringList& folders,
             BookmarkHtmlFile::Contents& out)
{
    // Length is tested first, so an oversized address is never handed to IsPageAddress and counts
    // as too long whatever it holds. Exactly 65,536 characters still pass; 65,537 do not.
    if (address.size() > LongestAddress)
        ++out.tooLong;
    else if (BookmarkHtmlFile::IsPageAddress(address))
        out.lines.append({Name(name), address, BookmarkHtmlFile::CategoryOf(folders), {}});
    else
        ++out.notPages;
}

// Walks the tree depth first, so links come out in the file's order. Each call gets its own folder
// list, and siblings cannot disturb one another's path: a link in "Docs" inside "Work" arrives
// with {"Work", "Docs"}.
void ReadJsonNode(const QJsonObject& node, const QStringList& folders, BookmarkHtmlFile::Contents& out)
{
    const QString type = node.value(QStringLiteral("type")).toString();
    if (type == QStringLiteral("url")) {
        AddLink(node.value(QStringLiteral("name")).toString(), node.value(QStringLiteral("url")).toString(),
                folders, out);
        return;
    }
    // Whatever is not a "url" is taken as a folder; without a "children" array the loop has
    // nothing to visit and the node adds nothing.
    const QStringList below = folders + QStringList{Name(node.value(QStringLiteral("name")).toString())};
    for (const QJsonValue child : node.value(QStringLiteral("children")).toArray())
        ReadJsonNode(child.toObject(), below, out);
}

std::optional<BookmarkHtmlFile::Contents> ReadJson(const QString& path, BrowserProfile::Refusal& why)
{
    BookmarkHtmlFile::Contents contents;
    // A pipe or a device (a link to /dev/zero) would be read without end.
    if (!QFileInfo(path).isFile()) {
        why = BrowserProfile::Refusal::NotAFile;
        return std::nullopt;
    }
    // Turns an oversized file away before any of it is read into memory; the bounded read below
    // covers growth after this check.
    if (QFileInfo(path).size() > LargestStoreBytes) {
        why = BrowserProfile::Refusal::TooLarge;
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Read to one byte past the bound: the size said before may have grown since.
    const QByteArray bytes = file.read(LargestStoreBytes + 1);
    if (bytes.size() > LargestStoreBytes) {
        why = BrowserProfile::Refusal::TooLarge;
        return std::nullopt;
    }
    // Qt's JSON getters answer a missing or wrongly typed value with an empty one, so text that
    // does not parse, or has no "roots", ends as empty contents and AddProfile then lists nothing
    // for it.
    const QJsonObject roots =
        QJsonDocument::fromJson(bytes).object().value(QStringLiteral("roots")).toObject();
    // The bar, "other" and "synced" are the browser's own top folders: their children are the top.
    for (const QString& root : roots.keys()) {
        // The children start with an empty folder list, which keeps the root's own name out of the
        // categories. A root value that is not an object has no children and is passed over.
        for (const QJsonValue child :
             roots.value(root).toObject().value(QStringLiteral("children")).toArray())
            ReadJsonNode(child.toObject(), {}, contents);
    }
    return contents;
}

// Reasons without a counterpart here become None, which RefusalText words as an unreadable store.
BrowserProfile::Refusal RefusalOf(ForeignDatabase::Refusal refusal)
{
    switch (refusal) {
    case ForeignDatabase::Refusal::NotAFile:
        return BrowserProfile::Refusal::NotAFile;
    case ForeignDatabase::Refusal::TooLarge:
        return BrowserProfile::Refusal::TooLarge;
    case ForeignDatabase::Refusal::TooSlow:
        return BrowserProfile::Refusal::TooSlow;
    default:
        return BrowserProfile::Refusal::None;
    }
}

// Loads the bookmark rows and the addresses into memory with two queries, then builds each folder
// path by climbing parent ids. A failed query drops everything gathered, so a partial list is
// never returned.
std::optional<BookmarkHtmlFile::Contents> ReadPlaces(const QString& path, const std::atomic<bool>* cancelled,
                                                     BrowserProfile::Refusal& why)
{
    ForeignDatabase db(path, cancelled, {.fileBytes = LargestStoreBytes});
    // Asks the database for its reason at the moment of failure, so it belongs directly after the
    // call that failed.
    const auto refused = [&] {
        why = RefusalOf(db.WhyRefused());
        return std::nullopt;
    };
    // Checks the columns before querying, so that an SQLite file of another shape is turned away
    // here.
    if (!db.HasTable(QStringLiteral("moz_bookmarks"),
                     {QStringLiteral("id"), QStringLiteral("parent"), QStringLiteral("type"),
                      QStringLiteral("title"), QStringLiteral("fk"), QStringLiteral("position"),
                      QStringLiteral("guid")}) ||
        !db.HasTable(QStringLiteral("moz_places"), {QStringLiteral("id"), QStringLiteral("url")}))
        return refused();

    struct Item {
        qint64 parent = 0;
        int type = 0;
        QString title;
        qint64 place = 0;
        QString guid;
    };
    // The hash has no order of its own; this list keeps the query's, so bookmarks of one folder
    // stay in their position order.
    QList<qint64> order;
    QHash<qint64, Item> items;
    // The addresses apart, each read once: many bookmarks of one long address would read it again
    // for each through a join.
    if (!db.ForEachRow(QStringLiteral("select id, parent, type, title, fk, guid from moz_bookmarks "
                                      "order by parent, position"),
                       [&](const QStringList& row) {
                           const qint64 id = row[0].toLongLong();
                           order.append(id);
                           items.insert(id, {row[1].toLongLong(), row[2].toInt(), row[3].left(LongestName),
                                             row[4].toLongLong(), row[5].left(LongestName)});
                       }))
        return refused();
    QHash<qint64, QString> addresses;
    // Kept apart from the missing ones so that the loop below can count per bookmark: three
    // bookmarks of one overlong address add 3 to the tally, though the address was read once.
    QSet<qint64> tooLong;
    if (!db.ForEachRow(QStringLiteral("select id, url from moz_places where id in "
                                      "(select fk from moz_bookmarks where type = 1)"),
                       [&](const QStringList& row) {
                           if (row[1].size() > LongestAddress)
                               tooLong.insert(row[0].toLongLong());
                           else
                               addresses.insert(row[0].toLongLong(), row[1]);
                       }))
        return refused();

    BookmarkHtmlFile::Contents contents;
    for (const qint64 id : order) {
        // Every id in the list was also inserted in the hash, so this look-up adds no entry; the
        // one for the parent below is guarded by contains().
        const Item& item = items[id];
        // Only rows of type 1 become links; the others matter just as steps in a parent chain.
        if (item.type != 1)
            continue;
        QStringList folders;
        bool tag = false;
        // Up to a top folder; a broken chain (or a loop) ends at the hundredth step.
        qint64 parent = item.parent;
        // A parent id without a row also ends the climb, and the names gathered so far stay as the
        // path.
        for (int depth = 0; depth < 100 && items.contains(parent); ++depth) {
            const Item& folder = items[parent];
            if (PlacesRoots.contains(folder.guid)) {
                tag = folder.guid == TagsRoot;
                break;
            }
            // The climb meets the innermost folder first, so names go in front: "Docs", then
            // "Work", gives {"Work", "Docs"}.
            folders.prepend(Name(folder.title));
            parent = folder.parent;
        }
        if (tag)
            continue;
        // An id found neither here nor among the addresses yields an empty address, which AddLink
        // judges like any other.
        if (tooLong.contains(item.place))
            ++contents.tooLong;
        else
            AddLink(item.title, addresses.value(item.place), folders, contents);
    }
    return contents;
}

void AddProfile(QList<BrowserProfile>& profiles, BrowserProfile profile, const std::atomic<bool>* cancelled)
{
    const std::optional<BookmarkHtmlFile::Contents> contents =
        ReadBrowserProfile(profile, cancelled, &profile.refused);
    // Counts page links only. A store holding nothing but addresses that are not pages has 0 here
    // and is not listed.
    profile.bookmarkCount = contents ? int(contents->lines.size()) : 0;
    // One found and given up is said, not passed over as if there was none.
    if (profile.bookmarkCount > 0 || (contents && contents->tooLong > 0) ||
        profile.refused != BrowserProfile::Refusal::None)
        profiles.append(std::move(profile));
}

} // namespace

QList<BrowserProfile> FindBrowserProfiles(const QString& home, const std::atomic<bool>* cancelled)
{
    QList<BrowserProfile> profiles;
    const QDir firefox(QDir(home).filePath(QStringLiteral(".mozilla/firefox")));
    for (const QString& name : firefox.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString places = QDir(firefox.filePath(name)).filePath(QStringLiteral("places.sqlite"));
        // A profile folder without a store is skipped here; otherwise the reader would refuse it
        // as not a file and it would be listed.
        if (QFile::exists(places))
            AddProfile(profiles, {QStringLiteral("Firefox"), name, places, BrowserProfile::Kind::Places},
                       cancelled);
    }
    for (const auto& [folder, browser] : JsonBrowsers) {
        const QDir root(QDir(home).filePath(QStringLiteral(".config/") + folder));
        // The empty name comes first and makes filePath() give the browser's folder itself, so a
        // "Bookmarks" file lying directly there is found too; it is shown under the browser's
        // name.
        QStringList names{QString()};
        names += root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& name : names) {
            const QString bookmarks = QDir(root.filePath(name)).filePath(QStringLiteral("Bookmarks"));
            if (QFile::exists(bookmarks))
                AddProfile(profiles,
                           {browser, name.isEmpty() ? browser : name, bookmarks, BrowserProfile::Kind::Json},
                           cancelled);
        }
    }
    return profiles;
}

std::optional<BookmarkHtmlFile::Contents> ReadBrowserProfile(const BrowserProfile& profile,
                                                             const std::atomic<bool>* cancelled,
                                                             BrowserProfile::Refusal* why)
{
    BrowserProfile::Refusal refusal = BrowserProfile::Refusal::None;
    std::optional<BookmarkHtmlFile::Contents> contents = profile.kind == BrowserProfile::Kind::Places
                                                             ? ReadPlaces(profile.path, cancelled, refusal)
                                                             : ReadJson(profile.path, refusal);
    // Given up by the user: nothing to say of the store.
    if (cancelled && *cancelled)
        refusal = BrowserProfile::Refusal::None;
    // A successful reading always reports None, and `why` may be null. With nullopt, None covers a
    // store of another shape, one that could not be opened and a cancelled reading.
    if (why)
        *why = contents ? BrowserProfile::Refusal::None : refusal;
    return contents;
}

// The switch has no default, so compilers can warn when a new reason lacks a text. None leaves the
// switch and gets the general wording.
QString RefusalText(BrowserProfile::Refusal refusal)
{
    switch (refusal) {
    case BrowserProfile::Refusal::NotAFile:
        return TransferTexts::ProfileNotAFile;
    case BrowserProfile::Refusal::TooLarge:
        return TransferTexts::ProfileTooLarge;
    case BrowserProfile::Refusal::TooSlow:
        return TransferTexts::ProfileTooSlow;
    case BrowserProfile::Refusal::None:
        break;
    }
    return TransferTexts::ProfileUnreadable;
}
