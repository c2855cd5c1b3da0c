/*
 * Clears a collection in a fixed order: the backup, then one transaction for both tables, then the
 * commit. The file and server variants open a connection of their own and pass it to the same
 * ClearCollection. The history table is not touched.
 */
#include "CollectionClearing.h"

#include "DatabaseBackup.h"
#include "RecordTable.h"
#include "SearchIndex.h"
#include "StorageNames.h"

ClearOutcome ClearCollection(RecordTable& database, const QString& backupBase, const std::atomic<bool>* stop)
{
    const auto stopped = [stop] { return stop && stop->load(); };
    // What is cleared by mistake can be had back from the copy.
    if (!BackUpDatabase(database, backupBase))
        return ClearOutcome::BackupFailed;
    if (stopped())
        return ClearOutcome::Stopped;
    // The search index is emptied at once rather than row by row.
    const bool indexed = SearchIndex::Exists(database);
    // The chain ends at the first step that fails. The index is dropped before the rows go and
    // made again once the tables are empty, and only where there was one.
    const bool deleted = database.BeginTransaction() && (!indexed || SearchIndex::Drop(database)) &&
                         database.DeleteAll(Tables::Bookmarks) && database.DeleteAll(Tables::Categories) &&
                         (!indexed || SearchIndex::Create(database));
    // The last look at `stop`: a request that comes later no longer holds back the commit. When a
    // step failed and a stop was asked for as well, the outcome is Failed.
    if (!deleted || stopped()) {
        database.Rollback();
        return deleted ? ClearOutcome::Stopped : ClearOutcome::Failed;
    }
    if (!database.Commit()) {
        database.Rollback();
        return ClearOutcome::Failed;
    }
    return ClearOutcome::Cleared;
}

ClearOutcome ClearCollectionFile(const QString& path, const QString& backupBase,
                                 const std::atomic<bool>& stop)
{
    RecordTable database;
    if (!database.Open(path))
        return ClearOutcome::Failed;
    return ClearCollection(database, backupBase, &stop);
}

ClearOutcome ClearCollectionOnServer(const ServerAddress& server, const QString& backupBase,
                                     const std::atomic<bool>& stop)
{
    RecordTable database;
    if (!database.OpenServer(server))
        return ClearOutcome::Failed;
    return ClearCollection(database, backupBase, &stop);
}
