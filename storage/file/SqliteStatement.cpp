/*
 * Gets at the SQLite handle a QtSql driver holds, checking its type name before the cast so that
 * another driver's handle gives null.
 */
#include "SqliteStatement.h"

#include <QSqlDriver>
#include <QVariant>

sqlite3* SqliteOf(const QSqlDatabase& db)
{
    const QVariant handle = db.isValid() && db.driver() ? db.driver()->handle() : QVariant();
    return handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0
               ? *static_cast<sqlite3* const*>(handle.constData())
               : nullptr;
}
