/*
 * Renews a collection's backup by building the new copy under a temporary name and renaming it
 * over the old one. A local file is copied by its store's CopyInto, a server's collection row by
 * row into a new local file. BackUpDatabase does the work; around it are a variant that opens its
 * own connection and one that decides what becomes of the old copy on failure.
 */
#include "DatabaseBackup.h"

#include "CollectionCopy.h"
#include "DatabaseFile.h"
#include "RecordTable.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

QString BackupPath(const QString& databasePath)
{
    return databasePath + QStringLiteral(".bak");
}

namespace {

// A collection on a server is kept as a local file of the same tables.
bool CopyServerInto(RecordTable& server, const QString& path)
{
    if (!CreateDatabaseFile(path))
        return false;
    // Closed by its destructor on return, so the file is shut before the caller renames it.
    RecordTable copy;
    return copy.Open(path) && CopyCollection(server, copy).ok;
}

// An empty file for VACUUM INTO to fill, owner-only from the start: the snapshot holds passwords.
bool CreatePrivateFile(const QString& path)
{
    // O_EXCL fails on a name already there, so the mode 0600 is given to a file made here.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace

bool BackUpDatabase(RecordTable& database, const QString& databasePath)
{
    const QString backup = BackupPath(databasePath);
    const QString partial = backup + QStringLiteral(".part");
    // A partial copy left by an interrupted run would make the O_EXCL open fail.
    QFile::remove(partial);
    const bool copied = database.IsServer() ? CopyServerInto(database, partial)
                                            : CreatePrivateFile(partial) && database.CopyInto(partial);
    // Both names are in one directory, so the rename replaces the old backup in a single step; a
    // failure before it leaves that backup untouched.
    if (!copied ||
        std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(backup).constData()) != 0) {
        QFile::remove(partial);
        return false;
    }
    return true;
}

bool BackUpDatabaseAside(const QString& path, const std::optional<ServerAddress>& server,
                         const QString& databasePath)
{
    RecordTable database;
    return (server ? database.OpenServer(*server) : database.Open(path)) &&
           BackUpDatabase(database, databasePath);
}

bool RenewBackupAfterProtectionSwitch(RecordTable& database, const QString& databasePath, bool sealed)
{
    if (BackUpDatabase(database, databasePath))
        return true;
    if (sealed)
        QFile::remove(BackupPath(databasePath));
    return false;
}

QString BackupBase(const RecordTable& database, const QString& programDirectory)
{
    return database.IsServer() ? QDir(programDirectory).filePath(QStringLiteral("qavex-server.mdb"))
                               : DatabasePath(programDirectory);
}
