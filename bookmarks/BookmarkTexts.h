/*
 * Holds the wording of the bookmark manager's windows as inline const strings, so the source files
 * that include it share the same objects. There is no logic here: callers pick a text, fill
 * markers such as %1 and %2 in the manner of QString::arg, and show it; BookmarkListView::HintFor,
 * for one, chooses between ListHint and EmptyListHint. A name declared here hides the same name in
 * the two namespaces pulled in. Several texts quote other captions word for word or promise that
 * data is unchanged, so an edit must be checked against those captions and the code that shows the
 * text.
 */
#pragma once

#include "CollectionTexts.h"
#include "TransferTexts.h"

#include <QString>
#include <QStringList>

#include <array>

// Texts of the bookmark manager's windows and messages.
namespace BookmarkTexts {
// The texts of moving bookmarks in and out are the window's too.
using namespace TransferTexts;
// And what the collection says when it refuses a change.
using namespace CollectionTexts;

inline const QString DesignCaption = QStringLiteral("网址收藏");
// The leading space and dash are part of the text, which is a tail for a caption: 网址收藏 followed by
// this with 12 reads 网址收藏 — 搜索结果：12 个.
inline const QString SearchResultsCaption = QStringLiteral(" — 搜索结果：%1 个");
// Same order as BookmarkListModel::Column, so ListColumns[CategoryColumn] is 分类. Reordering one
// without the other would put captions over the wrong cells. The size is written by hand: raised
// to 5 without a fifth text, it would compile and leave the last caption empty.
inline const std::array<QString, 4> ListColumns = {QStringLiteral("网站名称"), QStringLiteral("地址"),
                                                   QStringLiteral("分类"), QStringLiteral("备注")};
inline const QString CategoryListLabel = QStringLiteral("分类列表：");
inline const QString NameLabel = QStringLiteral("网站名：");
inline const QString AddressLabel = QStringLiteral("地址：");
inline const QString RemarkLabel = QStringLiteral("备注：");
inline const QString CategoryLabel = QStringLiteral("分类：");
inline const QString AddButton = QStringLiteral("添加");
inline const QString ModifyButton = QStringLiteral("修改");
inline const QString AdvancedButton = QStringLiteral("高级");

// ListHint and CopyUpNeedsPrimaryPassword quote this caption to tell the user where to go, so they
// change with it.
inline const QString OperationsMenu = QStringLiteral("操作");
inline const QString OpenWebPage = QStringLiteral("打开网页");
inline const QString OpenInBuiltInBrowser = QStringLiteral("自带浏览器打开");
inline const QString ExportData = QStringLiteral("导出数据");
inline const QString ImportData = QStringLiteral("导入数据");
inline const QString ChangeCategory = QStringLiteral("修改分类");
inline const QString DeleteBookmarks = QStringLiteral("删除网址");
inline const QString ClearData = QStringLiteral("清空数据");
inline const QString FindInNames = QStringLiteral("在名称中查找...");
inline const QString FindInAddresses = QStringLiteral("在地址中查找...");
inline const QString AppearanceSettings = QStringLiteral("设置外观...");
inline const QString PasswordProtectionItem = QStringLiteral("密码保护...");
inline const QString DatabaseLocationItem = QStringLiteral("数据库位置...");
inline const QString ExtensionPairingsItem = QStringLiteral("浏览器扩展...");
// The 浏览器扩展 dialog.
inline const QString ExtensionPairingsCaption = QStringLiteral("浏览器扩展");
inline const QString ExtensionPairingsNote =
    QStringLiteral("这些浏览器扩展可以读取当前网站在 qavex 中的登录。取消配对后，扩展需要重新配对。");
inline const QString PairedBrowser = QStringLiteral("浏览器");
inline const QString PairedExtension = QStringLiteral("扩展");
inline const QString PairedAt = QStringLiteral("配对时间");
inline const QString UnpairButton = QStringLiteral("取消配对");
inline const QString CloseButton = QStringLiteral("关闭");
inline const QString UnpairFailed = QStringLiteral("无法取消配对：数据库没有保存这个改动。");
inline const QString UseBuiltInBrowser = QStringLiteral("使用自带浏览器");
inline const QString CategoryMenu = QStringLiteral("分类");
inline const QString RenameCategory = QStringLiteral("重命名");
inline const QString DeleteCategory = QStringLiteral("删除");

inline const QString ShowAll = QStringLiteral("显示全部");
inline const QString DefaultCategory = QStringLiteral("软件下载");
inline const QString DefaultRemark = QStringLiteral("精品软件下载站");

inline const QString ErrorTitle = QStringLiteral("错误：");
inline const QString QuestionTitle = QStringLiteral("询问");
// Ends in a full-width colon and has no %1, so a detail has to be appended. Calling arg() on it
// would leave the text as it is and only log a warning.
inline const QString CannotOpenDatabase = QStringLiteral("无法打开数据库文件：");
inline const QString SelectRecordToModify = QStringLiteral("请选择要修改的记录");
inline const QString NameAndAddressRequired = QStringLiteral("网址名称和网页地址不能为空");
inline const QString SelectBookmarksToDelete = QStringLiteral("请选择要删除的网址!");
inline const QString ConfirmDelete = QStringLiteral("确定删除选定网址吗？");
// The shortcut is only named here, not set. This tip and EmptyListHint both spell out Ctrl+N, so a
// changed key means editing both.
inline const QString AddTip = QStringLiteral("把填写的网站名、地址和分类存为新书签（Ctrl+N）");
inline const QString ModifyTip = QStringLiteral("用填写的内容更新选中的书签");
inline const QString AdvancedTip = QStringLiteral("填写选中网站的登录账号和密码，打开时自动登录");
inline const QString ListTip =
    QStringLiteral("双击或按回车打开网页；右键单击打开菜单：导入、导出、查找、删除（Delete）等");
// Drawn when the view has no model or no rows. It quotes AddButton, ImportData and
// ImportFromBrowsers literally, so renaming one of those leaves a newcomer looking for a command
// that does not exist.
inline const QString EmptyListHint =
    QStringLiteral("这里还没有网址。\n\n在下面填写网站名、地址和分类，按“添加”（Ctrl+N）；\n"
                   "或右键单击这里，选择“导入数据”或“从浏览器导入...”。");
// Drawn under the last row, and only if it fits whole inside a margin of 16 pixels on each side.
// With 16 pixels to a line, its three lines take 48 and the margins 32, so under 80 free pixels it
// is not drawn. A longer text, or one that wraps in a narrow list, disappears sooner.
inline const QString ListHint = QStringLiteral(
    "双击网址打开网页，选中后在下面修改。\n右键单击打开“操作”菜单：导入、导出、修改分类、删除、查找……\n"
    "右键单击右边的分类列表可以重命名或删除分类。");
inline const QString ConfirmClear = QStringLiteral("确定清空网址数据吗？");
// %1 is the number of bookmarks and %2 the place of the backup. A path may itself contain a
// percent sign and a digit, so it should go in last or together with the count in one arg() call.
inline const QString ClearWhatGoes =
    QStringLiteral("全部 %1 个网址和所有分类将被删除。清空前的收藏会保存在 %2，需要时可以从那里找回。");
// Promises unchanged data, so it suits only a clear that was undone as a whole. ClearStopped makes
// the same promise for a cancelled one.
inline const QString ClearFailed = QStringLiteral("清空数据失败，数据未改变");
inline const QString Clearing = QStringLiteral("正在清空数据……");
inline const QString Stopping = QStringLiteral("正在取消……");
inline const QString Cleared = QStringLiteral("已清空");
inline const QString ClearStopped = QStringLiteral("已取消清空，数据未改变");
// The backup's file name is written out here and in ServerBackupFailed, while CategoryBackupFailed
// takes a %1 in the same place. Renaming a backup file means editing these two texts by hand.
inline const QString BackupFailed = QStringLiteral("无法备份数据库（qavex.mdb.bak），数据未清空");
inline const QString ServerBackupFailed =
    QStringLiteral("无法把服务器上的收藏备份到本机（qavex-server.mdb.bak），数据未清空");

// Categories
inline const QString SelectCategoryToRename = QStringLiteral("请选择要重命名的分类");
inline const QString NewCategoryPrompt = QStringLiteral("输入新分类名称：");
inline const QString SelectCategoryToDelete = QStringLiteral("请选择要删除的分类");
inline const QString ConfirmDeleteCategory = QStringLiteral("确定删除此分类吗？");
inline const QString CategoryBookmarksGoToo = QStringLiteral("此分类中的 %1 个网址将一起删除。");
inline const QString CategoryBackupWhere = QStringLiteral("删除前的收藏会保存在 %1，需要时可以从那里找回。");
inline const QString BackingUp = QStringLiteral("正在备份数据……");
inline const QString CategoryBackupFailed = QStringLiteral("无法备份数据库（%1），分类未删除");
inline const QString DeleteCategoryFailed = QStringLiteral("删除分类失败，分类未改变");
// %1 is the category that exists already and stands in the text twice; %2 is the one whose
// bookmarks move. With 新闻 and 资讯, the bookmarks of 资讯 go into 新闻. Both are names typed by users,
// so they belong in one arg(a, b) call: in chained calls, a first name containing %2 would have
// that part replaced by the second name.
inline const QString MergeCategoriesQuestion =
    QStringLiteral("已经有名为“%1”的分类。要把“%2”中的网址并入“%1”吗？");
// The same word as QuestionTitle with a colon added. They are separate strings, so rewording one
// leaves the other behind.
inline const QString QuestionTitleColon = QStringLiteral("询问：");
inline const QString SelectRecordsToMove = QStringLiteral("请选择修改分类的记录！");
inline const QString ChangeCategoryCaption = QStringLiteral("修改分类");
inline const QString ChooseNewCategory = QStringLiteral("选择新分类：");
inline const QString ChooseCategory = QStringLiteral("选择分类：");
inline const QString OkButton = QStringLiteral("确定");
inline const QString CancelButton = QStringLiteral("取消");

// Search
inline const QString FindNamePrompt = QStringLiteral("输入要查找的网页名称。可为名称部分内容。");
inline const QString FindAddressPrompt = QStringLiteral("输入要查找的网址。可为网址部分内容。");
inline const QString NoMatches = QStringLiteral("没有找到符合条件的网址");

// Import and export
inline const QString SaveTitle = QStringLiteral("保存");
// Descriptions and patterns alternate, parted by "|". QFileDialog expects the form "name
// (*.txt);;name (*.html)", so these filters have to be converted before they reach it.
inline const QString TextFileFilter = QStringLiteral("文本文件(*.txt)|*.txt");
inline const QString ExportFilter = QStringLiteral("文本文件(*.txt)|*.txt|网页书签文件(*.html)|*.html");
// Split at "|" this gives six parts, three descriptions each followed by its pattern; ";" parts
// the patterns within one, as in *.htm;*.html. A stray "|" would shift the pairs after it. The
// ending .mdb does not tell an old database from a qavex collection, since qavex.mdb has it too.
inline const QString ImportFilter =
    QStringLiteral("文本文件(*.txt)|*.txt|网页书签文件(*.htm;*.html)|*.htm;*.html|旧版数据库(*.mdb)|*.mdb");
inline const QString ImportFromBrowsers = QStringLiteral("从浏览器导入...");
inline const QString BrowserImportCaption = QStringLiteral("从浏览器导入");
inline const QString ChooseBrowsers = QStringLiteral("选择要导入其书签的浏览器：");
inline const QString ProfileEntry = QStringLiteral("%1（%2 个书签）");
// Stands in for ProfileEntry when a profile was not read: %2 is then no longer a count but a text
// saying why.
inline const QString ProfileRefusedEntry = QStringLiteral("%1（%2，未读取）");
inline const QString ProfileRefusal = QStringLiteral("%1：%2");
// Ends in a line break, so whatever is appended, such as ProfileRefusal texts, starts on a line of
// its own.
inline const QString BrowserBookmarksRefused = QStringLiteral("找到了浏览器的书签，但没有读取：\n");
inline const QString ImportButton = QStringLiteral("导入");
inline const QString NoBrowserBookmarks = QStringLiteral("没有在本机找到浏览器的书签");
inline const QString ReadingBrowserBookmarks = QStringLiteral("正在读取浏览器的书签……");
inline const QString BrowserProfileUnreadable = QStringLiteral("无法读取 %1 的书签（%2），没有导入。");
inline const QString LegacyMigrated = QStringLiteral("已导入旧版数据库：");
// Three counts in a fixed order: bookmarks, categories, past addresses. CollectionMerged and
// CopiedUp keep the same order, so swapped arguments would still read well and be wrong.
inline const QString LegacyMerged =
    QStringLiteral("已合并旧版数据库：网址 %1 个，分类 %2 个，历史地址 %3 个");
inline const QString NotALegacyDatabase = QStringLiteral("不是可读取的旧版数据库文件：");
// Another qavex collection (qavex.mdb of this program), merged by 导入数据.
inline const QString CollectionMerged =
    QStringLiteral("已合并 qavex 收藏：网址 %1 个，分类 %2 个，历史地址 %3 个");
// A tail for CollectionMerged, hence the semicolon in front. Fill in its %1 before joining the
// two: both texts have a %1, and arg() on the joined text would put the bookmark count in both
// places.
inline const QString SecretsLeftOut = QStringLiteral("；%1 个密码或验证码密钥无法打开，没有导入");
inline const QString NotACollection = QStringLiteral("不是可读取的 qavex 收藏文件：");
// Cancelling this prompt does not cancel the import: the text promises that the bookmarks still
// come in, without their passwords. OtherPrimaryPasswordAgain is for asking again after a wrong
// one.
inline const QString OtherPrimaryPassword =
    QStringLiteral("“%1”中的密码受主密码保护。请输入它的主密码（取消则只导入网址，不导入密码）：");
inline const QString OtherPrimaryPasswordAgain = QStringLiteral("主密码不对，请再输入一次“%1”的主密码：");
inline const QString CollectionCopied =
    QStringLiteral("程序目录 %1 不能写入，其中的收藏已复制到 %2，以后在那里保存。");
inline const QString CollectionAnswersNot = QStringLiteral(
    "这个收藏已在另一个 qavex 窗口中打开，但它没有响应。请切换到那个窗口，或等它结束后再启动。");
inline const QString InstanceCheckFailed =
    QStringLiteral("无法确认这个收藏是否已在另一个 qavex 中打开（%1）。请不要同时运行两个 qavex。");
inline const QString NothingToExport = QStringLiteral("没有可导出的网址");
inline const QString CannotReadList = QStringLiteral("无法读取网址列表");

// Appearance dialog
inline const QString AppearanceCaption = QStringLiteral("外观设置");
inline const QString BookmarkListGroup = QStringLiteral("地址列表框");
inline const QString TextColorLabel = QStringLiteral("文本颜色：");
inline const QString TextBackColorLabel = QStringLiteral("字体背景颜色：");
inline const QString BackColorLabel = QStringLiteral("背景颜色：");
inline const QString FontNameLabel = QStringLiteral("字体名称：");
inline const QString FontSizeLabel = QStringLiteral("字体大小：");
inline const QString CategoryListGroup = QStringLiteral("分类列表框");
inline const QString FontColorLabel = QStringLiteral("字体颜色：");
// One label carries both captions, and the runs of spaces are what keep 宽 and 高 apart. Trimming
// them would change the layout.
inline const QString WindowSizeLabel = QStringLiteral("窗口：宽        高       ");
// Family names, not captions: they must match the installed fonts by spelling, suffixes such as
// _GB2312 included. QFont quietly substitutes another family for one it cannot find, so a typing
// error here shows no message.
inline const QStringList FontNames = {QStringLiteral("方正姚体"),    QStringLiteral("仿宋_GB2312"),
                                      QStringLiteral("黑体"),        QStringLiteral("华文新魏"),
                                      QStringLiteral("楷体_GB2312"), QStringLiteral("隶书"),
                                      QStringLiteral("宋体"),        QStringLiteral("宋体_PUA"),
                                      QStringLiteral("新宋体"),      QStringLiteral("幼圆")};
inline const QString SizeNotWhole = QStringLiteral("窗口的宽和高必须是整数。");
// %1 is the least width and %2 the least height; with 600 and 400 the user is told that width may
// not be below 600 nor height below 400.
inline const QString SizeTooSmall = QStringLiteral("窗口的宽不能小于 %1，高不能小于 %2。");

// Account dialog
inline const QString AccountCaption = QStringLiteral("添加新网站账号信息");
inline const QString NameField = QStringLiteral("名称：");
inline const QString SiteAddressField = QStringLiteral("网站地址：");
inline const QString AccountField = QStringLiteral("帐号：");
inline const QString PasswordField = QStringLiteral("密码：");
inline const QString AccountIdField = QStringLiteral("账号标识：");
inline const QString PasswordIdField = QStringLiteral("密码标识：");
inline const QString IdTypeField = QStringLiteral("标识类型：");
inline const QString ButtonIdField = QStringLiteral("按钮标识：");
inline const QString ControlTypeField = QStringLiteral("控件类型：");
// The number at the head of each entry is its index in the list: IdTypes[3] is 3、索引. Inserting or
// moving an entry means renumbering, or the text and the index disagree.
inline const QStringList IdTypes = {QStringLiteral("0、ID"), QStringLiteral("1、名称"),
                                    QStringLiteral("2、标题"), QStringLiteral("3、索引"),
                                    QStringLiteral("4、地址")};
inline const QString ButtonControl = QStringLiteral("按钮");
inline const QString LinkControl = QStringLiteral("链接");
inline const QString ShowPassword = QStringLiteral("显示");
// Short: the password box is 90 pixels wide.
inline const QString PasswordLocked = QStringLiteral("未解锁");
inline const QString AccountAndPasswordRequired =
    QStringLiteral("请输入帐号和密码。如果是邮箱账号，不要填后缀。");
inline const QString ModifySucceeded = QStringLiteral("修改成功");
// The authenticator row of the account dialog.
inline const QString OtpSecretField = QStringLiteral("动态验证码密钥：");
inline const QString ReadQrCode = QStringLiteral("从图片读取…");
inline const QString QrFromFile = QStringLiteral("图片文件…");
inline const QString QrFromClipboard = QStringLiteral("剪贴板中的图片");
inline const QString PictureFilter =
    QStringLiteral("图片文件|*.png;*.jpg;*.jpeg;*.bmp;*.gif;*.webp|所有文件|*.*");
inline const QString CurrentCodeField = QStringLiteral("当前验证码：");
inline const QString CopyCode = QStringLiteral("复制");
// For a code with a period of 30 seconds at Unix time 100, 10 seconds of the period have passed
// and this reads 还剩 20 秒.
inline const QString CodeSecondsLeft = QStringLiteral("还剩 %1 秒");
inline const QString NoOtpSecret = QStringLiteral("未设置密钥");
inline const QString CodeCopied = QStringLiteral("已复制");
inline const QString OtpSecretLocked = QStringLiteral("密钥已加密，请先输入主密码");
inline const QString OtpSecretInvalid = QStringLiteral("密钥无效");
inline const QString OtpNotTotp =
    QStringLiteral("动态验证码密钥应是以 otpauth://totp/ 开头的地址，或 Base32 密钥。");
// The Base32 alphabet is 26 letters and 6 digits, 32 symbols of 5 bits. The digits 0, 1, 8 and 9
// are not among them, which is what a mistyped key often contains.
inline const QString OtpBadBase32 =
    QStringLiteral("动态验证码密钥不是有效的 Base32 密钥：只能含字母 A-Z、数字 2-7（可有空格）。");
inline const QString OtpBadAlgorithm =
    QStringLiteral("动态验证码地址中的算法只能是 SHA1、SHA256 或 SHA512。");
inline const QString OtpBadDigits = QStringLiteral("动态验证码的位数只能是 6、7 或 8 位。");
// The limits are written into the text, as are the digits in OtpBadDigits and the algorithms in
// OtpBadAlgorithm. Where the check is widened, the message has to follow.
inline const QString OtpBadPeriod = QStringLiteral("动态验证码的有效时间应是 1 到 3600 秒。");
inline const QString NoQrCodeInPicture = QStringLiteral("图片中没有找到二维码。");
inline const QString NoPictureInClipboard =
    QStringLiteral("剪贴板中没有图片。请先复制网站显示的二维码图片。");
inline const QString CannotReadPicture = QStringLiteral("无法读取图片：");
// Unlike OtpSecretLocked, entering a primary password is not offered as the remedy. The text
// promises that a modification keeps the stored key and password, so a save after it must not
// write the dialog's blank boxes over them.
inline const QString OtpSecretUnopened =
    QStringLiteral("动态验证码密钥无法解密，数据可能已被改动。修改时将保留数据库中原有的密钥和密码。");
inline const QString ReadingPicture = QStringLiteral("正在读取图片中的二维码…");

// The 密码保护 dialog.
inline const QString PasswordProtectionCaption = QStringLiteral("密码保护");
inline const QString PasswordProtectionQuestion = QStringLiteral("网址的密码在数据库中如何保存：");
inline const QString NoProtection = QStringLiteral("不保护");
inline const QString NoProtectionDetail = QStringLiteral("密码以明文保存，得到数据库文件的人都能读到。");
inline const QString KeyringProtection = QStringLiteral("系统密钥环");
inline const QString KeyringProtectionDetail =
    QStringLiteral("密码加密保存，密钥存在本机桌面的密钥环中，登录桌面即可使用，无需输入。");
inline const QString PrimaryPasswordProtection = QStringLiteral("主密码");
inline const QString PrimaryPasswordDetail =
    QStringLiteral("密码加密保存，每次运行第一次用到密码时输入主密码；数据库文件复制到别处也可用主密码打开。"
                   "忘记主密码就无法再取得已保存的密码。");
inline const QString NewPrimaryPasswordField = QStringLiteral("主密码：");
inline const QString ConfirmPrimaryPasswordField = QStringLiteral("确认主密码：");
// An empty box means no change when a primary password is already set, so PrimaryPasswordMissing
// would contradict this hint there.
inline const QString ChangePrimaryPasswordHint = QStringLiteral("填写新的主密码即更改主密码；留空则不更改。");
inline const QString PrimaryPasswordMissing = QStringLiteral("请输入主密码");
inline const QString PrimaryPasswordsDiffer = QStringLiteral("两次输入的主密码不一致");
// %1 takes the name of the chosen protection, for example KeyringProtection, giving
// 密码保护已改为“系统密钥环”。
inline const QString ProtectionChanged = QStringLiteral("密码保护已改为“%1”。");
inline const QString ProtectionBackupFailed = QStringLiteral("无法备份数据库（%1），密码保护没有更改");
inline const QString ProtectionBackupRenewed = QStringLiteral("备份（%1）已按新的密码保护重新制作。");
// One of three outcomes for the backup after a change of protection. ProtectionBackupRenewed is
// for a backup made anew; this one is for an old backup deleted because its plain passwords would
// defeat the new protection; ProtectionBackupStale is for an old one that stays with its earlier
// data.
inline const QString ProtectionBackupRemoved =
    QStringLiteral("无法重新制作备份，旧的备份（%1）含有未加密的密码，已删除。");
inline const QString ProtectionBackupStale = QStringLiteral("无法重新制作备份（%1），它仍是更改前的数据。");

// Long work.
inline const QString ProgressTitle = QStringLiteral("请稍候");
inline const QString ImportingBookmarks = QStringLiteral("正在导入网址……");
inline const QString ReadingLegacyDatabase = QStringLiteral("正在读取旧版数据库……");
inline const QString ExportingBookmarks = QStringLiteral("正在导出网址……");
inline const QString SortingList = QStringLiteral("正在排序……");
inline const QString Searching = QStringLiteral("正在查找……");
inline const QString IndexingBookmarks = QStringLiteral("第一次查找，正在为全部网址建立索引……");
// True only if rows imported before the cancel are taken back. ExportCancelled likewise requires
// that no partly written file stays behind.
inline const QString ImportCancelled = QStringLiteral("已取消导入，没有导入任何网址。");
inline const QString ExportCancelled = QStringLiteral("已取消导出，没有写入文件。");

// Where the collection lives.
inline const QString DatabaseLocationCaption = QStringLiteral("数据库位置");
inline const QString DatabaseLocationQuestion = QStringLiteral("收藏保存在：");
inline const QString LocalFileLocation = QStringLiteral("本机文件");
inline const QString LocalFileDetail = QStringLiteral("qavex.mdb，只在这台电脑上。");
inline const QString ServerLocation = QStringLiteral("PostgreSQL 服务器");
inline const QString ServerDetail =
    QStringLiteral("几台电脑共用一个收藏，别处的修改一秒内显示出来。登录密码必须用主密码保护。");
inline const QString ServerHostField = QStringLiteral("主机：");
inline const QString ServerPortField = QStringLiteral("端口：");
inline const QString ServerDatabaseField = QStringLiteral("数据库：");
inline const QString ServerUserField = QStringLiteral("用户：");
inline const QString ServerPasswordField = QStringLiteral("密码：");
// libpq consults ~/.pgpass only when it is given no password, which is why an empty box has a
// meaning here and is not an error. MissingServerFields accordingly leaves the password out.
inline const QString ServerPasswordNote =
    QStringLiteral("密码存入系统密钥环，不写入 qavex.ini；留空则使用 ~/.pgpass。");
inline const QString TestConnectionButton = QStringLiteral("测试连接");
inline const QString ConnectingToServer = QStringLiteral("正在连接服务器……");
inline const QString CheckingPrimaryPassword = QStringLiteral("正在核对主密码……");
inline const QString WaitingForServer = QStringLiteral("正在等待服务器回应……");
inline const QString WaitingForKeyring = QStringLiteral("正在等待系统密钥环……");
inline const QString MissingServerFields = QStringLiteral("请填写主机、数据库和用户");
inline const QString ServerHoldsCollection = QStringLiteral("连接成功。服务器上已有收藏，共 %1 个网址。");
// One of three answers of a successful connection, and the one OfferCopyUp goes with.
// ServerHoldsCollection means a collection is there to be used, and ServerHoldsOtherTables rules
// the database out.
inline const QString ServerIsEmpty = QStringLiteral("连接成功。服务器上的数据库是空的。");
inline const QString ServerHoldsOtherTables =
    QStringLiteral("连接成功，但这个数据库中已有别的表，不能用来保存收藏。请选择一个空的数据库。");
inline const QString OfferCopyUp =
    QStringLiteral("服务器上的数据库是空的。把本机的收藏（%1 个网址）复制到服务器上吗？\n本机文件保持不变。");
// Quotes OperationsMenu, PasswordProtectionItem and PrimaryPasswordProtection as a path through
// the menu, so it must follow any change of those three.
inline const QString CopyUpNeedsPrimaryPassword =
    QStringLiteral("本机收藏中有登录密码。服务器上的密码必须用主密码保护：请先在“操作 → "
                   "密码保护...”中选择“主密码”，再复制。");
inline const QString CopyingUp = QStringLiteral("正在把收藏复制到服务器……");
inline const QString CopiedUp = QStringLiteral("已复制到服务器：%1 个网址，%2 个分类，%3 条历史地址。");
// Starts with a line break because it is added below CopiedUp. Its %1 must be filled before the
// two are joined, since CopiedUp has a %1 of its own. Repeated addresses can occur because a local
// collection may hold the same address twice.
inline const QString CopiedUpRepeated =
    QStringLiteral("\n%1 个地址重复的网址没有复制（服务器上每个地址只存一次）。");
// Promises that nothing was written, so it holds only where the whole copy is undone on failure,
// not where some rows remain.
inline const QString CopyUpFailed = QStringLiteral("无法把收藏复制到服务器上，服务器上什么也没有写入");
inline const QString CannotMakeServerTables = QStringLiteral("无法在服务器上建立收藏的表");
inline const QString NowOnServer = QStringLiteral("收藏现在保存在 %1。");
inline const QString NowInLocalFile = QStringLiteral("收藏现在保存在本机文件 %1。");
// Says the location is unchanged, so the collection in use must still be the former one when this
// is shown.
inline const QString CannotWriteLocation = QStringLiteral("无法写入 qavex.ini，数据库位置没有更改。");

} // namespace BookmarkTexts
