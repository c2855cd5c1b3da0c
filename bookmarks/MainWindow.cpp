#include "MainWindow.h"

#include "BookmarkEntryPanel.h"
#include "CategoryActions.h"
#include "CollectionLife.h"
#include "CollectionTransfer.h"

#include "AccountDialog.h"
#include "AppearanceDialog.h"
#include "BookmarkListModel.h"
#include "BookmarkListView.h"
#include "BookmarkTexts.h"
#include "BuiltInTexts.h"
#include "ColorValue.h"
#include "DatabaseFile.h"
#include "FailureExplanation.h"
#include "PanelDivider.h"
#include "Placement.h"
#include "ProgramGlobals.h"
#include "RuntimeServices.h"
#include "ServerLink.h"
#include "SettingsKeys.h"
#include "SiteColumn.h"
#include "SkinAttach.h"
#include "StorageNames.h"
#include "SystemKeyring.h"
#include "TextNumber.h"
#include "WorkAside.h"
#include "WorkProgress.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

QLabel* PlaceLabel(QWidget* parent, const QString& name, const QString& text, int left, int top, int width,
                   int height)
{
    auto* label = Place(new QLabel(text, parent), name, left, top, width, height);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

QPushButton* PlaceButton(QWidget* parent, const QString& name, const QString& text, int left, int top)
{
    return Place(new QPushButton(text, parent), name, left, top, 50, 24);
}

} // namespace

MainWindow::MainWindow(ProgramGlobals& globals, RuntimeServices& services, QWidget* parent)
    : QWidget(parent), m_globals(globals), m_services(services), m_bookmarks(new BookmarkListModel(this))
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(BookmarkTexts::DesignCaption);
    setGeometry(50, 50, 520, 574);
    setMinimumSize(SmallestSize);
    m_serverLink = new ServerLink(
        *m_globals.Database, [this] { return m_globals.Settings(); }, this);
    connect(m_serverLink, &ServerLink::lost, this, [this](const QString& reason) {
        m_services.ShowMessage(FailureExplanation::Server(BookmarkTexts::CannotReachServer, reason),
                               MessageStyle::Ok | MessageStyle::ErrorIcon, BookmarkTexts::ErrorTitle, this);
    });
    // What the user was typing when the server came back is theirs.
    connect(m_serverLink, &ServerLink::back, this, [this] { ReloadCollection(true); });
    connect(m_serverLink, &ServerLink::othersChanged, this, &MainWindow::FollowOtherChanges);
    m_transfer = new CollectionTransfer(*this, m_globals, m_services);
    m_categories = new CategoryActions(*this, m_globals, m_services);
    m_entry = new BookmarkEntryPanel(*this, m_globals, m_services);
    m_life = new CollectionLife(*this, m_globals, m_services, [this] { ReloadCollection(); });
    // A server is looked at beside the window: one that does not answer shows progress and takes 取消.
    m_serverLink->SetWaiter([this](const std::function<bool()>& finished) {
        return WorkProgress(this, BookmarkTexts::ConnectingToServer, m_progressDelayMs).WaitFor(finished);
    });
    // A statement the server is slow to answer keeps the windows turning, and may be given up. Its
    // progress comes sooner than long work's: keys typed meanwhile wait for it.
    m_globals.Database->SetAnswerWaiter([this](const std::function<bool()>& answered) {
        return WorkProgress(this, BookmarkTexts::WaitingForServer, std::min(m_progressDelayMs, 300))
            .WaitFor(answered);
    });
    // So is the Secret Service, which may be slow to answer or wait for the user to unlock it.
    SystemKeyring::SetWaiter([this](const std::function<bool()>& finished) {
        return WorkProgress(this, BookmarkTexts::WaitingForKeyring, m_progressDelayMs).WaitFor(finished);
    });
    // And the key derived from the primary password, which takes most of a second by design.
    m_globals.Vault->SetWaiter([this](const std::function<bool()>& finished) {
        return WorkProgress(this, BookmarkTexts::CheckingPrimaryPassword, m_progressDelayMs)
            .WaitFor(finished);
    });
    CreateControls();
    m_list = new BookmarkList(*this, m_globals, m_services);
    m_categoryList = new CategoryList(*this, m_globals);
    CreateMenus();
    ConnectEvents();
    OnCreated();
}

MainWindow::~MainWindow()
{
    OnWillBeDestroyed();
    SystemKeyring::SetWaiter({});
    if (m_globals.Database)
        m_globals.Database->SetAnswerWaiter({});
    if (m_globals.Vault)
        m_globals.Vault->SetWaiter({});
}

void MainWindow::CreateControls()
{
    网址框 = Place(new BookmarkListView(this), QStringLiteral("网址框"), 0, 0, 360, 392);
    m_bookmarks->SetSource(m_globals.Database.get());
    connect(m_bookmarks, &BookmarkListModel::ListUnread, this, [this] { m_list->TellUnread(); });
    网址框->setModel(m_bookmarks);
    网址框->setSelectionMode(QAbstractItemView::ExtendedSelection);
    网址框->setSelectionBehavior(QAbstractItemView::SelectRows);
    网址框->setEditTriggers(QAbstractItemView::NoEditTriggers);
    网址框->setContextMenuPolicy(Qt::CustomContextMenu);
    网址框->setIconSize(QSize(16, 16));
    网址框->horizontalHeader()->setStretchLastSection(false);
    // A header's click orders the list by its column; a second click turns the order round.
    网址框->horizontalHeader()->setSectionsClickable(true);
    网址框->horizontalHeader()->setSortIndicatorShown(true);
    网址框->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    connect(网址框->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            [this](int column, Qt::SortOrder order) { m_list->Sort(column, order); });
    connect(m_bookmarks, &BookmarkListModel::OrderForgotten, this, [this] { m_list->ShowSortIndicator(); });
    // Columns fit the rows on screen; measuring thousands of rows on every refill costs more than it shows.
    网址框->horizontalHeader()->setResizeContentsPrecision(0);
    // The room the columns share is known once the list's own area has its size.
    网址框->viewport()->installEventFilter(this);
    for (int column = 0; column < BookmarkListModel::ColumnCount; ++column)
        网址框->setColumnWidth(column, BookmarkList::DesignedColumnWidths[column]);

    标签1 = PlaceLabel(this, QStringLiteral("标签1"), BookmarkTexts::CategoryListLabel, 366, 5, 66, 15);
    列表框_分类 = Place(new QListWidget(this), QStringLiteral("列表框_分类"), 352, 21, 112, 331);
    列表框_分类->setContextMenuPolicy(Qt::CustomContextMenu);
    // Long category names: the category list can be widened by dragging its edge.
    m_divider = Place(new PanelDivider(this), QStringLiteral("分隔条"), 357, 0, DividerWidth, 392);
    connect(m_divider, &PanelDivider::dragged, this, [this](int dx) {
        m_categoryWidth =
            std::clamp(列表框_分类->width() - dx, DesignedCategoryWidth, width() - MinimumListWidth);
        LayOutMainWindow();
    });

    外形框1 = Place(new QFrame(this), QStringLiteral("外形框1"), 5, 400, 501, 80);
    标签2 = PlaceLabel(外形框1, QStringLiteral("标签2"), BookmarkTexts::NameLabel, 5, 7, 44, 20);
    网站名框 = Place(new QLineEdit(外形框1), QStringLiteral("网站名框"), 53, 7, 250, 20);
    标签3 = PlaceLabel(外形框1, QStringLiteral("标签3"), BookmarkTexts::AddressLabel, 16, 30, 32, 20);
    地址框 = Place(new QLineEdit(外形框1), QStringLiteral("地址框"), 53, 30, 250, 20);
    标签5 = PlaceLabel(外形框1, QStringLiteral("标签5"), BookmarkTexts::RemarkLabel, 16, 53, 32, 20);
    备注框 = Place(new QLineEdit(外形框1), QStringLiteral("备注框"), 53, 54, 250, 20);
    标签4 = PlaceLabel(外形框1, QStringLiteral("标签4"), BookmarkTexts::CategoryLabel, 310, 8, 32, 20);
    类型框 = Place(new QComboBox(外形框1), QStringLiteral("类型框"), 347, 8, 132, 20);
    类型框->setEditable(true);
    类型框->setInsertPolicy(QComboBox::NoInsert);
    按钮1 = PlaceButton(外形框1, QStringLiteral("按钮1"), BookmarkTexts::AddButton, 315, 37);
    按钮4 = PlaceButton(外形框1, QStringLiteral("按钮4"), BookmarkTexts::ModifyButton, 371, 37);
    按钮2 = PlaceButton(外形框1, QStringLiteral("按钮2"), BookmarkTexts::AdvancedButton, 435, 37);
}

void MainWindow::CreateMenus()
{
    操作菜单 = new QMenu(BookmarkTexts::OperationsMenu, this);
    操作菜单->setObjectName(BookmarkTexts::OperationsMenu);
    QAction* openOutside =
        操作菜单->addAction(BookmarkTexts::OpenWebPage, this, [this] { emit openBookmarkRequested(0); });
    // Enter on the list opens the bookmark as a double click does.
    auto* open = new QAction(this);
    open->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    open->setShortcutContext(Qt::WidgetShortcut);
    connect(open, &QAction::triggered, this, [this] {
        if (CurrentRow() >= 0)
            emit openBookmarkRequested(使用自带浏览器->isChecked() ? 1 : 0);
    });
    网址框->addAction(open);
    QAction* openInside = 操作菜单->addAction(BookmarkTexts::OpenInBuiltInBrowser, this,
                                              [this] { emit openBookmarkRequested(1); });
    // Enter opens as a double click does; the menu shows it beside the way it opens now. Shown
    // only: the menu's own actions fire from the menu, the list's action above takes the key.
    connect(操作菜单, &QMenu::aboutToShow, this, [this, openOutside, openInside] {
        const bool inside = 使用自带浏览器->isChecked();
        for (QAction* shown : {openOutside, openInside}) {
            shown->setShortcutContext(Qt::WidgetShortcut);
            shown->setShortcut((shown == openInside) == inside ? QKeySequence(Qt::Key_Return)
                                                               : QKeySequence());
        }
    });
    操作菜单->addAction(BookmarkTexts::ExportData, m_transfer, &CollectionTransfer::ExportData);
    操作菜单->addAction(BookmarkTexts::ImportData, m_transfer, &CollectionTransfer::ImportData);
    操作菜单->addAction(BookmarkTexts::ImportFromBrowsers, m_transfer,
                        &CollectionTransfer::ImportFromBrowsers);
    操作菜单->addSeparator();
    操作菜单->addAction(BookmarkTexts::ChangeCategory, m_categories,
                        &CategoryActions::OpenChangeCategoryDialog);
    // The keys desktop users expect, shown in the menus. Delete and Enter act on the bookmark
    // list only: in the entry fields they keep their meaning there.
    QAction* remove =
        操作菜单->addAction(BookmarkTexts::DeleteBookmarks, m_entry, &BookmarkEntryPanel::DeleteSelected);
    remove->setShortcut(QKeySequence::Delete);
    remove->setShortcutContext(Qt::WidgetShortcut);
    网址框->addAction(remove);
    操作菜单->addAction(BookmarkTexts::ClearData, m_life, &CollectionLife::ClearAllData);
    操作菜单->addSeparator();
    QAction* find = 操作菜单->addAction(BookmarkTexts::FindInNames, m_list, &BookmarkList::FindInNames);
    find->setShortcut(QKeySequence::Find);
    addAction(find);
    操作菜单->addAction(BookmarkTexts::FindInAddresses, m_list, &BookmarkList::FindInAddresses);
    操作菜单->addSeparator();
    操作菜单->addAction(BookmarkTexts::AppearanceSettings, this, &MainWindow::OpenAppearanceDialog);
    操作菜单->addAction(BookmarkTexts::PasswordProtectionItem, m_life,
                        &CollectionLife::OpenPasswordProtection);
    操作菜单->addAction(BookmarkTexts::DatabaseLocationItem, m_life, &CollectionLife::ChooseDatabaseLocation);
    操作菜单->addAction(BookmarkTexts::ExtensionPairingsItem, m_life, &CollectionLife::OpenExtensionPairings);
    使用自带浏览器 = 操作菜单->addAction(BookmarkTexts::UseBuiltInBrowser);
    使用自带浏览器->setCheckable(true);
    // The menu flips the tick itself; ToggleBuiltInBrowser owns that, so take the click only.
    connect(使用自带浏览器, &QAction::triggered, this, [this] {
        使用自带浏览器->setChecked(!使用自带浏览器->isChecked());
        ToggleBuiltInBrowser();
    });

    分类菜单 = new QMenu(BookmarkTexts::CategoryMenu, this);
    分类菜单->setObjectName(BookmarkTexts::CategoryMenu);
    QAction* rename =
        分类菜单->addAction(BookmarkTexts::RenameCategory, m_categories, &CategoryActions::RenameCategory);
    rename->setShortcut(QKeySequence(Qt::Key_F2));
    addAction(rename);
    分类菜单->addAction(BookmarkTexts::DeleteCategory, m_categories, &CategoryActions::DeleteCategory);
}

void MainWindow::ConnectEvents()
{
    // The count the caption gives stays the list's as matches are deleted or moved away.
    for (const auto changed : {&QAbstractItemModel::rowsRemoved, &QAbstractItemModel::rowsInserted})
        connect(m_bookmarks, changed, this, [this] {
            if (m_list->ShowingMatches())
                m_list->SetShowingMatches(true);
        });
    connect(按钮1, &QPushButton::clicked, m_entry, &BookmarkEntryPanel::Add);
    auto* add = new QAction(this);
    add->setShortcut(QKeySequence::New);
    connect(add, &QAction::triggered, 按钮1, &QPushButton::click);
    addAction(add);
    按钮1->setToolTip(BookmarkTexts::AddTip);
    按钮4->setToolTip(BookmarkTexts::ModifyTip);
    按钮2->setToolTip(BookmarkTexts::AdvancedTip);
    网址框->setToolTip(BookmarkTexts::ListTip);
    connect(按钮4, &QPushButton::clicked, m_entry, &BookmarkEntryPanel::ModifyCurrent);
    connect(按钮2, &QPushButton::clicked, this, &MainWindow::OpenAccountDialog);
    for (QLineEdit* field : {网站名框, 地址框, 备注框, 类型框->lineEdit()})
        connect(field, &QLineEdit::returnPressed, m_entry, &BookmarkEntryPanel::Enter);

    connect(网址框->selectionModel(), &QItemSelectionModel::currentRowChanged, m_entry,
            &BookmarkEntryPanel::LoadCurrent);
    connect(网址框->selectionModel(), &QItemSelectionModel::selectionChanged, m_entry,
            &BookmarkEntryPanel::LoadCurrent);
    connect(网址框, &QAbstractItemView::doubleClicked, this, [this] {
        if (CurrentRow() >= 0)
            emit openBookmarkRequested(使用自带浏览器->isChecked() ? 1 : 0);
    });
    connect(网址框, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // From the keyboard (the Menu key, Shift+F10) the menu opens at the current row, not where
        // the mouse happens to be.
        const QModelIndex current = 网址框->currentIndex();
        const bool byMouse = 网址框->viewport()->mapFromGlobal(QCursor::pos()) == at;
        操作菜单->popup(网址框->viewport()->mapToGlobal(
            byMouse || !current.isValid() ? at : 网址框->visualRect(current).bottomLeft()));
    });

    connect(列表框_分类, &QListWidget::itemSelectionChanged, m_categoryList, &CategoryList::ShowSelected);
    // Choosing the category already selected brings its view back after a search.
    const auto showAgain = [this] {
        if (m_list->ShowingMatches())
            m_categoryList->ShowSelected();
    };
    connect(列表框_分类, &QListWidget::itemClicked, this, showAgain);
    connect(列表框_分类, &QListWidget::itemActivated, this, showAgain);
    connect(列表框_分类, &QWidget::customContextMenuRequested, this,
            [this] { 分类菜单->popup(QCursor::pos()); });
}

void MainWindow::OnCreated()
{
    const QString directory = m_services.ProgramDirectory();
    m_globals.SettingsFile = QDir(directory).filePath(SettingsFileName);

    int migrated = 0;
    const bool onServer = ServerChosen(m_globals.Settings());
    if (onServer && !m_serverLink->OpenChosen()) {
        // Nothing is written anywhere else: the lists stay empty until the server answers.
        if (!m_serverLink->GivenUp())
            m_services.ShowMessage(
                FailureExplanation::Server(BookmarkTexts::CannotReachServer, m_globals.Database->LastError()),
                MessageStyle::Ok | MessageStyle::ErrorIcon, BookmarkTexts::ErrorTitle, this);
        m_serverLink->NoteAway();
    }
    DatabaseState state = DatabaseState::Opened;
    if (!onServer) {
        // The Windows program's database is read by a process that may take seconds on a damaged
        // file: progress and 取消 meanwhile; given up, the file waits for the next start.
        WorkProgress reading(this, BookmarkTexts::ReadingLegacyDatabase, m_progressDelayMs);
        state = PrepareDatabase(*m_globals.Database, directory, m_globals.Settings(), &migrated,
                                [&reading] { return reading.Step(0, 0); });
    }
    if (state == DatabaseState::Migrated) {
        m_services.ShowMessage(BookmarkTexts::LegacyMigrated + QString::number(migrated),
                               MessageStyle::Ok | MessageStyle::InformationIcon, {}, this);
    } else if (state == DatabaseState::UnreadableLegacy) {
        // Damaged: the file is left as it is for the user to look into; the window starts empty.
        m_services.ShowMessage(BookmarkTexts::NotALegacyDatabase +
                                   QDir::toNativeSeparators(DatabasePath(directory)),
                               MessageStyle::Ok | MessageStyle::ErrorIcon, BookmarkTexts::ErrorTitle, this);
    } else if (state == DatabaseState::NotADatabase || state == DatabaseState::Failed) {
        // The file is left as it is; the window starts with empty lists.
        m_services.ShowMessage(BookmarkTexts::CannotOpenDatabase +
                                   QDir::toNativeSeparators(DatabasePath(directory)),
                               MessageStyle::Ok | MessageStyle::ErrorIcon, BookmarkTexts::ErrorTitle, this);
    }

    GiveSitesBesideTheWindow();
    ApplySavedAppearance();
    FillCategoryList();
    AddDefaultBookmarkIfEmpty();
    setWindowTitle(BuiltInTexts::Caption());
    使用自带浏览器->setChecked(m_globals.Settings().Read(Settings::BuiltInBrowser) == Settings::TrueText);
    LayOutMainWindow();
    SkinAttach(CarriedSkin(), m_globals.SkinEngineLoaded);
}

void MainWindow::OnWillBeDestroyed()
{
    m_globals.Database->Close();
    m_globals.Settings().Write(Settings::CurrentCategory, QString::number(SelectedCategoryRow()));
}

void MainWindow::AddDefaultBookmarkIfEmpty()
{
    if (m_bookmarks->rowCount() > 0 || !m_globals.Database->IsOpen())
        return;
    const QString address = BuiltInTexts::DefaultBookmarkAddress();
    // Once stored, it is not stored again because the category on show happens to be empty.
    if (m_globals.Database->Exists(Tables::Bookmarks, Columns::Address, QStringLiteral("地址=?"), {address}))
        return;
    BookmarkRecord bookmark;
    bookmark.name = BuiltInTexts::DefaultBookmarkName();
    bookmark.address = address;
    bookmark.category = BookmarkTexts::DefaultCategory;
    bookmark.remark = BookmarkTexts::DefaultRemark;
    AddBookmark(bookmark);
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayOutMainWindow();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The list's part is made after the controls it works on.
    if (m_list && watched == 网址框->viewport() && event->type() == QEvent::Resize)
        FitColumns();
    return QWidget::eventFilter(watched, event);
}

void MainWindow::LayOutMainWindow()
{
    const int w = width();
    const int h = height();
    // Never wider than leaves the bookmark list its room, never narrower than designed.
    const int categories = std::max(DesignedCategoryWidth, std::min(m_categoryWidth, w - MinimumListWidth));
    网址框->resize(w - categories - 1, h - 88);
    列表框_分类->setGeometry(网址框->width() + 1, 列表框_分类->y(), categories, h - 109);
    // Over the one-pixel seam between the lists, a few pixels into each.
    m_divider->setGeometry(网址框->width() + 1 - DividerWidth / 2, 0, DividerWidth, 网址框->height());
    m_divider->raise();
    标签1->move(列表框_分类->x() + 2, 标签1->y());
    外形框1->move(外形框1->x(), h - 83);
    if (m_appearanceDialog)
        m_appearanceDialog->ShowWindowSize(size());
}

void MainWindow::ToggleBuiltInBrowser()
{
    使用自带浏览器->setChecked(!使用自带浏览器->isChecked());
    if (!m_globals.Settings().Write(Settings::BuiltInBrowser,
                                    使用自带浏览器->isChecked() ? Settings::TrueText : Settings::FalseText))
        ReportUnwritableFile(m_globals.SettingsFile);
}

void MainWindow::ReportUnwritableFile(const QString& path)
{
    m_services.ShowMessage(BookmarkTexts::CannotWriteFile + QDir::toNativeSeparators(path),
                           MessageStyle::Ok | MessageStyle::ErrorIcon, BookmarkTexts::ErrorTitle, this);
}

AppearanceDialog* MainWindow::OpenedAppearanceDialog() const
{
    return m_appearanceDialog;
}

AccountDialog* MainWindow::OpenedAccountDialog() const
{
    return m_accountDialog;
}

void MainWindow::ShowCleared()
{
    m_bookmarks->RemoveAll();
    网站名框->clear();
    地址框->clear();
    备注框->clear();
    m_categoryList->ShowCleared();
    m_list->SetShowingMatches(false);
}

void MainWindow::GiveSitesBesideTheWindow()
{
    // Rows an older qavex or another program wrote have no site yet: a million take seconds, on a
    // connection of their own. Until then a site's logins may miss some of them; nothing waits.
    RecordTable& database = *m_globals.Database;
    if (!database.IsOpen() ||
        !database.Exists(Tables::Bookmarks, Columns::Id, QStringLiteral("站点 is null")))
        return;
    StartAside<bool>([path = database.Path(), server = database.IsServer()
                                                           ? std::optional<ServerAddress>(database.Server())
                                                           : std::nullopt](const std::atomic<bool>& stop) {
        return SiteColumn::FillMissingAside(path, server, stop);
    });
}
