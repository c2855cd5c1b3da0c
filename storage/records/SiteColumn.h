#pragma once

#include "ServerAddress.h"

#include <QString>
#include <QVariantList>

#include <atomic>
#include <memory>
#include <optional>

class RecordTable;
class RowWriter;

// Column 站点 of 网址: every statement qavex writes a bookmark's address with also writes its site,
// so that callers never have to.
namespace SiteColumn {

// Adds the column and its index to a collection that has none yet. False only when it could not.
bool Keep(RecordTable& records);
// Gives every row without a site its own (rows another program or an older qavex wrote), a few
// thousand rows a transaction so that the window's own writes wait little; stops between them
// when told. False when some are left (they are looked for again at the next opening).
bool FillMissing(RecordTable& records, const std::atomic<bool>* stop = nullptr);
// The same on a connection of its own to the file at `path` or to `server`, beside the window.
bool FillMissingAside(const QString& path, const std::optional<ServerAddress>& server,
                      const std::atomic<bool>& stop);

// An insert into 网址 naming 地址 is given 站点 too (columns "名称,地址" and their values).
void AddToInsert(QString& columns, QVariantList& values);
// An update that sets 地址 ("名称=?,地址=?") sets 站点 with it; `args` are the assignments' values
// followed by the condition's.
void AddToUpdate(QString& assignments, QVariantList& args);
// Rows written through `writer` in `columns` get 站点 from their address; the writer itself when the
// columns name no address.
std::unique_ptr<RowWriter> KeepingWriter(std::unique_ptr<RowWriter> writer, const QStringList& columns);
// The columns such a writer is to be opened with.
QStringList WriterColumns(const QStringList& columns);

} // namespace SiteColumn
