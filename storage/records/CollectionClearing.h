#pragma once

#include <QString>

#include <atomic>

class RecordTable;
struct ServerAddress;

// 清空数据: the collection as it was is copied first (qavex.mdb.bak), then every bookmark and
// category is deleted in one transaction. `stop`, when given, is looked at until the commit:
// stopped, nothing is deleted.
enum class ClearOutcome { Cleared, BackupFailed, Failed, Stopped };
ClearOutcome ClearCollection(RecordTable& database, const QString& backupBase,
                             const std::atomic<bool>* stop = nullptr);
// The same for a collection file, on a connection of its own so that it can run beside the window.
ClearOutcome ClearCollectionFile(const QString& path, const QString& backupBase,
                                 const std::atomic<bool>& stop);
// And for a collection on a server, on a connection of its own.
ClearOutcome ClearCollectionOnServer(const ServerAddress& server, const QString& backupBase,
                                     const std::atomic<bool>& stop);
