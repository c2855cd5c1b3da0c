#pragma once

#include "BookmarkTextFile.h"
#include "BookmarkTransfer.h"

#include <QList>
#include <QObject>
#include <QStringList>

class BookmarkLineSource;
struct LegacyDatabase;
class MainWindow;
class RuntimeServices;
class WorkProgress;
struct ProgramGlobals;

// 导出数据, 导入数据 and 从浏览器导入... of the main window: the files read and written beside it,
// the rows stored, the list on show given the new rows, and what happened said.
class CollectionTransfer : public QObject {
    Q_OBJECT
public:
    CollectionTransfer(MainWindow& window, ProgramGlobals& globals, RuntimeServices& services);

    // The "|" text files
    void ExportData();
    void ImportData();
    // The bookmarks of the browsers' profiles the user ticks, in one transaction.
    void ImportFromBrowsers();
    using ImportResult = BookmarkTransfer::Result;
    // Adds the lines whose address is not stored yet, in one transaction.
    ImportResult ImportLines(const QList<BookmarkTextFile::Line>& lines);
    // The same, under a progress dialog that may be showing already.
    ImportResult ImportLines(const QList<BookmarkTextFile::Line>& lines, WorkProgress& progress);
    ImportResult ImportLines(BookmarkLineSource& lines, WorkProgress& progress);
    // "已导入 N 个网址", with what was left out and why.
    void ReportImport(const ImportResult& result, int notPages,
                      const QList<BookmarkTextFile::Skipped>& skipped = {});
    // Brings the Windows program's database into this one: what is not here yet, in one transaction.
    void MergeLegacyDatabase(const QString& path);
    // Another qavex collection: its sealed passwords opened with its own primary password.
    void MergeOtherCollection(const QString& path);
    // Rows of the Windows program's shape into this collection, repeats left out; `leftOut` values
    // that could not be opened are said after `done`.
    void MergeRows(const LegacyDatabase& merged, const QStringList& otpSecrets, int leftOut,
                   const QString& done);

private:
    MainWindow& m_window;
    ProgramGlobals& m_globals;
    RuntimeServices& m_services;
};
