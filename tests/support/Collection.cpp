/*
 * Runs the main window on a program directory of its own, a temporary folder filled by the test.
 * Seed comes before Execute and Select, since it creates the database file and its tables; those
 * two then reach the file through a connection of their own, beside the program. Start builds the
 * globals and then the window on them, and Stop takes them down in reverse.
 */
#include "Collection.h"

#include "DatabaseFile.h"
#include "RecordTable.h"
#include "StorageNames.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

Collection::Collection()
{
    services.programDirectory = m_dir.path();
}

Collection::~Collection()
{
    Stop();
}

QString Collection::Path(const QString& fileName) const
{
    return QDir(m_dir.path()).filePath(fileName);
}

void Collection::Seed(const QStringList& categories, const QList<Bookmark>& bookmarks)
{
    const QString path = Path(DatabaseFileName);
    // An existing file is kept, so a second call adds its rows to those already there.
    if (!QFile::exists(path) && !CreateDatabaseFile(path))
        qFatal("cannot create %s", qPrintable(path));
    RecordTable table;
    table.Open(path);
    table.BeginTransaction();
    for (const QString& category : categories)
        table.Insert(Tables::Categories, Columns::CategoryName, {category});
    for (const Bookmark& b : bookmarks)
        table.Insert(Tables::Bookmarks, QStringLiteral("名称,地址,分类,备注,账号"),
                     {b.name, b.address, b.category, b.remark, b.account});
    table.Commit();
}

void Collection::WriteSettings(const QByteArray& content)
{
    QFile file(Path(SettingsFileName));
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(content);
}

void Collection::AddNumberedBookmarks(int count, const QString& category)
{
    // n counts from 1 up to count: for 3 it gives 站1, 站2 and 站3. The row for 1 comes without a
    // test, so count should be at least 1.
    Execute(
        QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                       "insert into 网址(名称, 地址, 分类, 备注, 站点) select '站' || i, 'https://s' || i || "
                       "'.example.cn/', '%2', '', 'example.cn' from n")
            .arg(count)
            .arg(category));
}

void Collection::Execute(const QString& statement)
{
    {
        // The handles must be gone before removeDatabase, hence the block; Select uses the same
        // connection name in its turn.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("collection"));
        db.setDatabaseName(Path(DatabaseFileName));
        db.open();
        QSqlQuery query(db);
        if (!query.exec(statement))
            qFatal("statement failed: %s", qPrintable(statement));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("collection"));
}

QStringList Collection::Select(const QString& statement)
{
    QStringList values;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("collection"));
        db.setDatabaseName(Path(DatabaseFileName));
        db.open();
        QSqlQuery query(db);
        query.exec(statement);
        while (query.next())
            values.append(query.value(0).isNull() ? QStringLiteral("<NULL>") : query.value(0).toString());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("collection"));
    return values;
}

MainWindow& Collection::Start()
{
    Stop();
    m_globals = std::make_unique<ProgramGlobals>();
    m_window = std::make_unique<MainWindow>(*m_globals, services);
    return *m_window;
}

void Collection::Stop()
{
    // The window was built with a reference to the globals, so it goes first.
    m_window.reset();
    m_globals.reset();
}
