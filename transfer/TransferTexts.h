/*
 * Holds the user-visible wording as inline constants, one shared object of each for all files that
 * include it. Texts with %1 or %2 are templates to be filled in; those opening with a comma are
 * clauses that continue a sentence, and those ending in a colon expect a detail after them.
 */
#pragma once

#include "CollectionTexts.h"

#include <QString>

// What moving bookmarks in and out says: import reports, the reasons a line is left out, and the
// command line's messages.
namespace TransferTexts {
inline const QString LineTooShort = QStringLiteral("少于三项");
inline const QString LineWithoutName = QStringLiteral("缺少网站名");
inline const QString LineWithoutAddress = QStringLiteral("缺少网址");
inline const QString LineWithoutCategory = QStringLiteral("缺少分类");
inline const QString LooseBookmarksCategory = QStringLiteral("导入的书签");
// Opens the report that the comma clauses continue: "已导入 12 个网址" followed by ImportRepeats with 3
// reads "已导入 12 个网址，3 个已经收藏过的网址未导入".
inline const QString Imported = QStringLiteral("已导入 %1 个网址");
inline const QString SkippedLine = QStringLiteral("第 %1 行：%2");
// %1 is a number of lines and %2 stands in brackets, where SkippedLine entries joined by
// ListSeparator fit.
inline const QString ImportSkipped = QStringLiteral("，%1 行格式不对未导入（%2）");
inline const QString ListSeparator = QStringLiteral("；");
inline const QString ImportRepeats = QStringLiteral("，%1 个已经收藏过的网址未导入");
inline const QString ImportNotPages = QStringLiteral("，%1 个不是网页的地址未导入");
inline const QString ImportRefused = QStringLiteral("，%1 行无法存入数据库");
inline const QString ImportCategoriesRefused = QStringLiteral("，%1 个分类无法登记");
inline const QString ImportTooLong = QStringLiteral("，%1 个过长的地址未导入");
// RefusalText returns this and the next three as they are, so they must stay complete without
// placeholders.
inline const QString ProfileNotAFile = QStringLiteral("浏览器书签文件不是普通文件");
inline const QString ProfileTooLarge = QStringLiteral("浏览器书签文件过大");
inline const QString ProfileTooSlow = QStringLiteral("读取浏览器书签超时");
inline const QString ProfileUnreadable = QStringLiteral("不是浏览器书签库的样子");
inline const QString CannotReachServer = QStringLiteral("无法连接数据库服务器");
inline const QString NoCollection = QStringLiteral("没有收藏：");
inline const QString DatabaseInUse = QStringLiteral("数据库正被另一个程序使用：");
inline const QString NotOurDatabase = QStringLiteral("不是 qavex 的数据库文件：");
inline const QString CannotReadBookmarks = QStringLiteral("无法读取数据库中的网址，没有导出。");
inline const QString CannotWriteFile = QStringLiteral("无法写入文件：");
inline const QString Exported = QStringLiteral("已导出 %1 个网址");
inline const QString ExportMended =
    QStringLiteral("，%1 个字段中的“|”写作“｜”、换行写作空格（这种格式无法保存它们）");
inline const QString ExportMissed = QStringLiteral("，%1 个导出途中新增的网址未导出，请再导出一次");
// %2 stands twice, and QString::arg replaces every occurrence of a marker, so two arguments
// suffice: 3 and 5 give "，3 个分类超过 5 层，更深的层级合并写在第 5 层".
inline const QString ExportFlattened = QStringLiteral("，%1 个分类超过 %2 层，更深的层级合并写在第 %2 层");
inline const QString CollectionInUse = QStringLiteral("qavex 正在使用这个收藏，请关闭它的窗口后再导入");
inline const QString CannotReadFile = QStringLiteral("无法打开文件：");
inline const QString ImportStopped = QStringLiteral("收到结束信号，导入已停止，没有导入任何网址");
inline const QString ImportLostServer =
    QStringLiteral("与数据库服务器的连接中断，没有导入任何网址。请检查网络连接和服务器，然后再导入。");
using CollectionTexts::AddFailed;
inline const QString DatabaseDamaged = QStringLiteral("数据库已损坏：");
inline const QString DatabaseSound = QStringLiteral("数据库完好：");
inline const QString WrongArguments = QStringLiteral("参数不对：");
} // namespace TransferTexts
