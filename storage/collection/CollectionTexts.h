/*
 * Fixed Chinese messages for refused or failed collection changes, defined as inline constants so
 * that each source file including them shares the same strings.
 */
#pragma once

#include <QString>

// What the collection says when it refuses a change, in words any caller can show.
namespace CollectionTexts {
inline const QString AddFailed = QStringLiteral("添加失败");
inline const QString MissingFields = QStringLiteral("请输入网站名称、地址和分类！");
inline const QString AlreadyBookmarked = QStringLiteral("此网址已经收藏过");
inline const QString AddressNotOpenable =
    QStringLiteral("这个网址浏览器打不开：请以 https:// 等开头，或写成带点的网站名，如 www.baidu.com");
inline const QString BlankCategoryName = QStringLiteral("分类名称不能只有空格");
inline const QString BookmarkGone = QStringLiteral("此网址已被删除");
inline const QString RenameCategoryFailed = QStringLiteral("重命名分类失败，分类未改变");
// Says that not all were moved, which holds when some rows were refused and when none moved.
inline const QString MoveFailed = QStringLiteral("修改分类失败，网址未全部移动");
inline const QString ModifyFailed = QStringLiteral("修改失败");
inline const QString DeleteFailed = QStringLiteral("删除网址失败，网址未全部删除");
// Ends by saying the address was not changed, so it fits only before anything is written.
inline const QString NewSiteNeedsUnlock = QStringLiteral(
    "此书签的密码已加密：要把网址改到另一个网站，需要先解锁密码（输入主密码），网址没有修改。");
inline const QString LoginSaveFailed = QStringLiteral("保存登录信息失败");
} // namespace CollectionTexts
