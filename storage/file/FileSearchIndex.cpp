/*
 * Keeps a full-text table beside the bookmark table 网址 and rewrites it through three triggers as
 * bookmarks change. Create builds the table and triggers, then fills the index from the stored
 * rows; Drop undoes it. For bulk inserts, SetAside removes the triggers and returns the highest
 * ID, the caller adds its rows, Take indexes those above that ID, and Follow restores the
 * triggers.
 */
#include "FileSearchIndex.h"

#include "FileStore.h"
#include "StorageNames.h"

namespace {

const QString IndexTable = QStringLiteral("网址索引");
const QString IndexTriggers[] = {QStringLiteral("网址索引_插入"), QStringLiteral("网址索引_删除"),
                                 QStringLiteral("网址索引_修改")};

} // namespace

bool FileSearchIndex::Exists(FileStore& store)
{
    // Looks at the table alone, so the answer stays true while the triggers are set aside.
    return store.HasColumns(IndexTable, {Columns::Name, Columns::Address});
}

bool FileSearchIndex::Drop(FileStore& store)
{
    store.ForgetStatements();
    // Triggers go before the table: one left behind would make bookmark writes fail on the missing
    // index.
    for (const QString& trigger : IndexTriggers)
        if (!store.RunSchemaStatement(QStringLiteral("drop trigger if exists ") + trigger))
            return false;
    return store.RunSchemaStatement(QStringLiteral("drop table if exists ") + IndexTable);
}

QStringList FileSearchIndex::Statements()
{
    const QString columns = Columns::Name + u',' + Columns::Address;
    const QString newValues = QStringLiteral("new.ID, new.名称, new.地址");
    const QString oldValues = QStringLiteral("'delete', old.ID, old.名称, old.地址");
    const QString insertNew =
        QStringLiteral("insert into 网址索引(rowid, %1) values (%2);").arg(columns, newValues);
    // With content='网址' the index holds no text of its own, so FTS5's 'delete' command must be
    // given the very values that were indexed.
    const QString deleteOld =
        QStringLiteral("insert into 网址索引(网址索引, rowid, %1) values (%2);").arg(columns, oldValues);
    const auto trigger = [](const QString& name, const QString& when, const QString& statements) {
        return QStringLiteral("create trigger if not exists ") + name + u' ' + when +
               QStringLiteral(" begin ") + statements + QStringLiteral(" end");
    };
    // The table must stay first: SetAside and Follow take everything from element 1 on as
    // triggers.
    return {QStringLiteral("create virtual table if not exists 网址索引 using fts5(%1, content='网址', "
                           "content_rowid='ID', tokenize='trigram')")
                .arg(columns),
            trigger(IndexTriggers[0], QStringLiteral("after insert on 网址"), insertNew),
            trigger(IndexTriggers[1], QStringLiteral("after delete on 网址"), deleteOld),
            trigger(IndexTriggers[2], QStringLiteral("after update of ID, 名称, 地址 on 网址"),
                    deleteOld + insertNew)};
}

bool FileSearchIndex::Create(FileStore& store)
{
    for (const QString& statement : Statements())
        if (!store.RunSchemaStatement(statement))
            return false;
    return store.Change(QStringLiteral("insert into 网址索引(网址索引) values (?)"),
                        {QStringLiteral("rebuild")}, true);
}

std::optional<qint64> FileSearchIndex::SetAside(FileStore& store)
{
    if (!Exists(store))
        return std::nullopt;
    // An empty table gives 0, so a later Take starts with ID 1.
    const std::optional<std::vector<qint64>> last =
        store.ReadIds(QStringLiteral("select coalesce(max(ID), 0) from 网址"), {});
    if (!last || last->size() != 1)
        return std::nullopt;
    store.ForgetStatements();
    for (const QString& trigger : IndexTriggers)
        if (!store.RunSchemaStatement(QStringLiteral("drop trigger if exists ") + trigger)) {
            // The ones dropped come back: the index goes on following each row.
            const QStringList statements = Statements();
            // Triggers still in place are skipped by "if not exists".
            for (qsizetype i = 1; i < statements.size(); ++i)
                store.RunSchemaStatement(statements[i]);
            return std::nullopt;
        }
    return last->front();
}

bool FileSearchIndex::Take(FileStore& store, qint64 after, qint64 upTo)
{
    // After 100 up to 250 takes IDs 101 to 250; a range taken twice would be indexed twice.
    return store.Change(
        QStringLiteral("insert into 网址索引(rowid, 名称, 地址) select ID, 名称, 地址 from 网址 "
                       "where ID > ? and ID <= ?"),
        {after, upTo}, false);
}

bool FileSearchIndex::Follow(FileStore& store)
{
    const QStringList statements = Statements();
    for (qsizetype i = 1; i < statements.size(); ++i)
        if (!store.RunSchemaStatement(statements[i]))
            return false;
    return true;
}
