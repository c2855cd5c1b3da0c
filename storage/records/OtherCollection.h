#pragma once

#include "DatabaseFile.h"
#include "PasswordVault.h"
#include "RecordTable.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// Another qavex collection file, read to be merged into this one: its rows in the shape the Windows
// program's are merged in, each sealed password and authenticator secret opened by that collection's
// own protection. Read from a copy, so the file itself is never changed.
class OtherCollection {
public:
    // Whether the file at `path` is an SQLite file (a collection of ours or another SQLite file).
    static bool IsSqliteFile(const QString& path);
    // nullptr when it is not a qavex collection that can be read.
    static std::unique_ptr<OtherCollection> Open(const QString& path);

    PasswordProtection Protection() { return m_vault->Protection(); }
    PasswordVault& Vault() { return *m_vault; }

    struct Rows {
        LegacyDatabase rows;    // bookmarks: ID then LegacyBookmarkColumns(), passwords plain
        QStringList otpSecrets; // beside each bookmark, plain ("" for none)
        int leftOut = 0;        // sealed values that did not open (left empty)
    };
    // nullopt when the copy could not be read to the end.
    std::optional<Rows> Read();

private:
    OtherCollection() = default;

    QTemporaryDir m_copy;
    RecordTable m_records;
    std::unique_ptr<PasswordVault> m_vault;
};
