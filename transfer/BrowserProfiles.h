#pragma once

#include "BookmarkHtmlFile.h"

#include <QList>
#include <QString>

#include <atomic>
#include <optional>

// The bookmarks the browsers on this machine keep in their profiles: the SQLite places database of
// one family, the JSON "Bookmarks" file of the other. Both are only ever read.
struct BrowserProfile {
    enum class Kind { Places, Json };
    // Why a bookmark store found was not read.
    enum class Refusal { None, NotAFile, TooLarge, TooSlow };
    QString browser; // "Firefox", "Chromium", …
    QString name;    // the profile's folder
    QString path;    // places.sqlite or Bookmarks
    Kind kind = Kind::Json;
    int bookmarkCount = 0;
    Refusal refused = Refusal::None;
};

// "浏览器书签文件过大", …
QString RefusalText(BrowserProfile::Refusal refusal);

// Profiles under `home`, each with how many page bookmarks it holds; a store refused for its kind,
// size or slowness is listed with why, one not of a bookmark store's shape is left out.
// Reading takes time: not on the window's thread.
QList<BrowserProfile> FindBrowserProfiles(const QString& home, const std::atomic<bool>* cancelled = nullptr);

// A profile's bookmarks with folders as categories, as a bookmark HTML file of it would give them.
// Its files are untrusted (see ForeignDatabase): only regular files are read, none larger than
// 256 MB, no address longer than 64 KiB (left out, counted) and no name longer than 1,024
// characters (cut). nullopt when it cannot be read whole, being of another shape, too large, too
// slow, or cancelled; `why` then says which of the first three.
std::optional<BookmarkHtmlFile::Contents> ReadBrowserProfile(const BrowserProfile& profile,
                                                             const std::atomic<bool>* cancelled = nullptr,
                                                             BrowserProfile::Refusal* why = nullptr);
