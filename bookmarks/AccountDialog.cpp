/*
 * Shows one bookmark with its login fields, and adds it as a new one or writes it back. The
 * constructor makes the controls and calls Refill, which reads the main window's current row from
 * the database and hands the sealed password and one-time-code secret to ShowPassword. Add and
 * Modify both collect the boxes through Entered and check them before writing. The ID and address
 * remembered by Refill tie the steps together: sealed values are opened with them, and Modify
 * writes to that ID.
 */
#include "AccountDialog.h"

#include "AddressCheck.h"
#include "BookmarkListModel.h"
#include "BookmarkTexts.h"
#include "MainWindow.h"
#include "OneTimeCodeFields.h"
#include "PasswordAccess.h"
#include "PasswordTexts.h"
#include "Placement.h"
#include "ProgramGlobals.h"
#include "RuntimeServices.h"
#include "StorageNames.h"
#include "TextNumber.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace {

// A field with its label just before it.
template <typename Widget>
Widget* Field(QWidget* parent, Widget* field, const QString& name, const QString& labelName,
              const QString& caption, int left, int top, int width)
{
    // The label starts 66 pixels left of the field and is 64 wide, so it ends 2 pixels before it:
    // for a field at 68 it runs from 2 to 66.
    auto* label = Place(new QLabel(caption, parent), labelName, left - 66, top, 64, 20);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return Place(field, name, left, top, width, 20);
}

QComboBox* ChoiceBox(QWidget* parent, const QStringList& entries)
{
    auto* box = new QComboBox(parent);
    box->addItems(entries);
    return box;
}

// The stored digit is the entry's position; a digit outside the list chooses nothing.
void ChooseType(QComboBox* box, const QString& stored)
{
    const int position = TextToInteger(stored);
    box->setCurrentIndex(position >= 0 && position < box->count() ? position : -1);
}

// The way back from ChooseType, but by another route: that one goes by position, this one takes
// the first character of the text. Both agree only while each entry begins with the digit of its
// own position. With nothing chosen the result is empty.
QString TypeDigit(const QComboBox* box)
{
    return box->currentText().left(1);
}

} // namespace

AccountDialog::AccountDialog(MainWindow& mainWindow) : QDialog(&mainWindow), m_mainWindow(mainWindow)
{
    setObjectName(QStringLiteral("AccountDialog"));
    // Closing deletes the dialog, so it has to be created with new, and code that lets the event
    // loop run must check afterwards whether it still exists.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(BookmarkTexts::AccountCaption);
    // The designed height counted the title bar; the client ends a margin below the buttons. The
    // authenticator's two rows make it 50 pixels taller than designed.
    setFixedSize(495, 266);
    // Comes first, since the lines below fill boxes that it creates.
    CreateControls();

    QStringList categories;
    mainWindow.Globals().Database->ReadColumn(categories, Tables::Categories, Columns::CategoryName);
    类型框->addItems(categories);
    // Adding entries to an empty box selects the first of them. When no row is current, Refill
    // returns without touching the boxes, and that category would stand there as if it had been
    // chosen.
    类型框->setCurrentIndex(-1);
    Refill();
}

void AccountDialog::CreateControls()
{
    namespace T = BookmarkTexts;
    外形框1 = Place(new QFrame(this), QStringLiteral("外形框1"), 7, 8, 474, 194);
    外形框1->setFrameShape(QFrame::StyledPanel);
    QWidget* box = 外形框1;
    站名框 = Field(box, new QLineEdit(box), QStringLiteral("站名框"), QStringLiteral("标签9"), T::NameField,
                   44, 6, 123);
    地址框 = Field(box, new QLineEdit(box), QStringLiteral("地址框"), QStringLiteral("标签6"),
                   T::SiteAddressField, 236, 7, 230);
    类型框 = Field(box, new QComboBox(box), QStringLiteral("类型框"), QStringLiteral("标签11"),
                   T::CategoryLabel, 44, 30, 112);
    // Editable, so that a category missing from the list can be typed, and so that Refill can show
    // one: setCurrentText on a fixed list would ignore a text it does not contain.
    类型框->setEditable(true);
    // Enter in the box would otherwise add the typed text to the list, although no such category
    // has been stored.
    类型框->setInsertPolicy(QComboBox::NoInsert);
    备注框 = Field(box, new QLineEdit(box), QStringLiteral("备注框"), QStringLiteral("标签12"),
                   T::RemarkLabel, 200, 30, 266);
    账号框 = Field(box, new QLineEdit(box), QStringLiteral("账号框"), QStringLiteral("标签1"),
                   T::AccountField, 68, 67, 90);
    密码框 = Field(box, new QLineEdit(box), QStringLiteral("密码框"), QStringLiteral("标签13"),
                   T::PasswordField, 228, 67, 90);
    密码框->setEchoMode(QLineEdit::Password);
    显示密码 = Place(new QToolButton(box), QStringLiteral("显示密码"), 320, 67, 40, 20);
    显示密码->setText(T::ShowPassword);
    显示密码->setCheckable(true);
    // Changes only how the text is drawn; what Entered reads is the same either way.
    connect(显示密码, &QToolButton::toggled, this,
            [this](bool shown) { 密码框->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password); });
    账号标识框 = Field(box, new QLineEdit(box), QStringLiteral("账号标识框"), QStringLiteral("标签3"),
                       T::AccountIdField, 68, 90, 90);
    密码标识框 = Field(box, new QLineEdit(box), QStringLiteral("密码标识框"), QStringLiteral("标签4"),
                       T::PasswordIdField, 228, 90, 90);
    标识类型框 = Field(box, ChoiceBox(box, T::IdTypes), QStringLiteral("标识类型框"), QStringLiteral("标签5"),
                       T::IdTypeField, 387, 90, 80);
    按钮标识框 = Field(box, new QLineEdit(box), QStringLiteral("按钮标识框"), QStringLiteral("标签8"),
                       T::ButtonIdField, 68, 113, 90);
    标识类型框1 = Field(box, ChoiceBox(box, T::IdTypes), QStringLiteral("标识类型框1"),
                        QStringLiteral("标签7"), T::IdTypeField, 228, 113, 90);
    控件类型框 = Field(box, ChoiceBox(box, {T::ButtonControl, T::LinkControl}), QStringLiteral("控件类型框"),
                       QStringLiteral("标签10"), T::ControlTypeField, 387, 113, 80);

    OneTimeCode = new OneTimeCodeFields(box, 140, this, m_mainWindow.Services());

    // The buttons belong to the dialog and not to the frame, which ends at 8 + 194 = 202. They run
    // from 222 to 254, leaving 12 of the 266 pixels below them.
    按钮3 = Place(new QPushButton(T::AddButton, this), QStringLiteral("按钮3"), 152, 222, 80, 32);
    按钮1 = Place(new QPushButton(T::ModifyButton, this), QStringLiteral("按钮1"), 263, 222, 80, 32);
    connect(按钮3, &QPushButton::clicked, this, &AccountDialog::Add);
    connect(按钮1, &QPushButton::clicked, this, &AccountDialog::Modify);

    // Tab goes as the eye reads the layout, whatever order the controls were made in.
    const QList<QWidget*> order{站名框,
                                地址框,
                                类型框,
                                备注框,
                                账号框,
                                密码框,
                                显示密码,
                                账号标识框,
                                密码标识框,
                                标识类型框,
                                按钮标识框,
                                标识类型框1,
                                控件类型框,
                                OneTimeCode->动态码密钥框,
                                OneTimeCode->显示密钥,
                                OneTimeCode->读取图片按钮,
                                OneTimeCode->复制按钮,
                                按钮3,
                                按钮1};
    // Each pair begins with the control the one before it ended with, which links the list into
    // one chain. A new control has to be put into the list to get its place.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

// Reads the record afresh from the database rather than from the list, which does not supply the
// login fields here. Without a current row the boxes keep what they show.
void AccountDialog::Refill()
{
    const int row = m_mainWindow.CurrentRow();
    if (row < 0)
        return;
    RecordTable& database = *m_mainWindow.Globals().Database;
    // By the row's ID: two rows of one address (from the Windows program) are two bookmarks.
    const qint64 id = m_mainWindow.Bookmarks().IdAt(row);
    if (id > 0)
        database.Query(Tables::Bookmarks, QStringLiteral("*"), QStringLiteral("ID=?"), {id});
    else
        database.Query(Tables::Bookmarks, QStringLiteral("*"), QStringLiteral("地址=?"),
                       {m_mainWindow.Bookmarks().Cell(row, BookmarkListModel::AddressColumn)});
    // A record changed behind the list reads as empty texts and empties the boxes.
    m_shownId = database.ReadText(Columns::Id).toLongLong();
    m_shownAddress = database.ReadText(Columns::Address);
    站名框->setText(database.ReadText(Columns::Name));
    地址框->setText(database.ReadText(Columns::Address));
    类型框->setCurrentText(database.ReadText(Columns::Category));
    备注框->setText(database.ReadText(Columns::Remark));
    账号框->setText(database.ReadText(Columns::Account));
    // Both are only copied here, still sealed. They are opened after the record set is closed,
    // because ShowPassword may wait with the event loop running, and other code may then use the
    // database.
    const QString storedPassword = database.ReadText(Columns::Password);
    const QString storedSecret = database.ReadText(Columns::OtpSecret);
    账号标识框->setText(database.ReadText(Columns::AccountId));
    密码标识框->setText(database.ReadText(Columns::PasswordId));
    ChooseType(标识类型框, database.ReadText(Columns::IdType));
    按钮标识框->setText(database.ReadText(Columns::ButtonId));
    ChooseType(标识类型框1, database.ReadText(Columns::ButtonIdType));
    // An unknown control type gives -1 from findText, which leaves the box without a choice.
    控件类型框->setCurrentIndex(控件类型框->findText(database.ReadText(Columns::ControlType)));
    database.CloseRecordSet();
    ShowPassword(storedPassword, storedSecret);
}

// Opens the password first and the secret only if that worked, then sets the boxes for one of
// three outcomes: both open, the secret alone unopened, or neither opened. The password decides
// whether its box can be edited; either failure keeps Modify from writing the two columns.
void AccountDialog::ShowPassword(const QString& stored, const QString& storedSecret)
{
    PasswordAccess access(*m_mainWindow.Globals().Vault, m_mainWindow.Services(), this);
    // The keyring is waited for with the windows live: this dialog, closed already, may go meanwhile.
    const QPointer<AccountDialog> alive(this);
    // Column, ID and address go along with the value and have to be the ones it was sealed with in
    // Modify. After one refusal the later rows are tried quietly, so that moving through the list
    // does not ask again each time.
    const std::optional<QString> password =
        access.Reveal(stored, {Columns::Password, m_shownId, m_shownAddress},
                      m_unlockRefused ? PasswordAccess::Asking::Quiet : PasswordAccess::Asking::Ask);
    // The dialog may have been deleted during the wait; from here on not even a member may be
    // read.
    if (!alive)
        return;
    // The secret is sealed under the same key: opened now without a second question.
    const std::optional<QString> secret =
        password ? access.Reveal(storedSecret, {Columns::OtpSecret, m_shownId, m_shownAddress},
                                 PasswordAccess::Asking::Quiet)
                 : std::nullopt;
    if (!alive)
        return;
    // Opened with the same key as the password, it can fail only by a changed or moved value; said
    // once while the dialog is open (a row change reaches the dialog twice).
    if (password && !secret && !m_secretUnopenedTold) {
        // Set before the message, so that a row change arriving while it is on screen does not
        // bring up a second one.
        m_secretUnopenedTold = true;
        m_mainWindow.Services().ShowMessage(
            access.LastError() == VaultError::Misplaced ? PasswordTexts::Misplaced
                                                        : BookmarkTexts::OtpSecretUnopened,
            MessageStyle::Ok | MessageStyle::ErrorIcon, BookmarkTexts::ErrorTitle, this);
    }
    // Can only be turned on here: a later row that opens does not bring the question back.
    m_unlockRefused = m_unlockRefused || !password;
    // One flag for both values, because Modify writes the two columns together or not at all.
    m_passwordUnopened = !password || !secret;
    密码框->setText(password.value_or(QString()));
    // Disabled and with a placeholder, so that an unopened password is not mistaken for an empty
    // one and typed over.
    密码框->setEnabled(password.has_value());
    密码框->setPlaceholderText(password ? QString() : BookmarkTexts::PasswordLocked);
    OneTimeCode->SetLocked(!secret, BookmarkTexts::PasswordLocked, !storedSecret.isEmpty());
    if (secret)
        OneTimeCode->SetSecret(*secret);
}

// The values are matched to the record's fields by position. They are texts throughout, so two in
// the wrong order would still compile and end up in each other's columns.
BookmarkRecord AccountDialog::Entered() const
{
    return {站名框->text(),        地址框->text(),     类型框->currentText(),  备注框->text(),
            账号框->text(),        密码框->text(),     账号标识框->text(),     密码标识框->text(),
            TypeDigit(标识类型框), 按钮标识框->text(), TypeDigit(标识类型框1), 控件类型框->currentText(),
            OneTimeCode->Secret()};
}

// The checks run one after another and the first that fails ends the method with its message; the
// database is asked last. Nothing is written before AddBookmark, and the boxes keep what was
// typed.
void AccountDialog::Add()
{
    RuntimeServices& services = m_mainWindow.Services();
    const BookmarkRecord bookmark = Entered();
    if (bookmark.name.isEmpty() || bookmark.address.isEmpty() || bookmark.category.isEmpty()) {
        services.ShowMessage(BookmarkTexts::MissingFields, MessageStyle::Ok, {}, this);
        return;
    }
    if (const QString problem = AddressCheck::Problem(bookmark.address); !problem.isEmpty()) {
        services.ShowMessage(problem, MessageStyle::Ok | MessageStyle::WarningIcon, {}, this);
        return;
    }
    // Required only for a new bookmark made here; Modify accepts both empty.
    if (bookmark.account.isEmpty() || bookmark.password.isEmpty()) {
        services.ShowMessage(BookmarkTexts::AccountAndPasswordRequired, MessageStyle::Ok, {}, this);
        return;
    }
    if (!RefuseBadSecret())
        return;
    // An address already stored is refused, even though two rows of one address can exist in
    // collections that came from the Windows program.
    if (m_mainWindow.Globals().Database->Exists(Tables::Bookmarks, Columns::Address, QStringLiteral("地址=?"),
                                                {bookmark.address})) {
        services.ShowMessage(BookmarkTexts::AlreadyBookmarked, MessageStyle::Ok | MessageStyle::ErrorIcon,
                             BookmarkTexts::ErrorTitle, this);
        return;
    }
    // Handed over with the password and secret as they were typed: unlike Modify, this method does
    // not seal them.
    m_mainWindow.AddBookmark(bookmark);
}

// Writes the boxes to the record Refill last read. The order matters: check, seal, write the row,
// and only then update the list, so that a failure on the way leaves both the database and the
// list as they were.
void AccountDialog::Modify()
{
    RuntimeServices& services = m_mainWindow.Services();
    const int row = m_mainWindow.CurrentRow();
    if (row < 0) {
        services.ShowMessage(BookmarkTexts::SelectRecordToModify, MessageStyle::Ok, {}, this);
        return;
    }
    if (!RefuseBadSecret())
        return;
    // Deleted on another machine since it was shown: what was typed stays to be added again.
    if (m_shownId <= 0) {
        services.ShowMessage(BookmarkTexts::BookmarkGone, MessageStyle::Ok | MessageStyle::WarningIcon,
                             BookmarkTexts::ErrorTitle, this);
        return;
    }
    const BookmarkListModel& bookmarks = m_mainWindow.Bookmarks();
    // Read before the change, since the list needs to know which category the bookmark is leaving.
    const QString oldCategory = bookmarks.Cell(row, BookmarkListModel::CategoryColumn);
    const BookmarkRecord b = Entered();
    if (const QString problem = AddressCheck::Problem(b.address); !problem.isEmpty()) {
        services.ShowMessage(problem, MessageStyle::Ok | MessageStyle::WarningIcon, {}, this);
        return;
    }
    // Columns and values are paired by position, 11 of each; a column added to one list needs its
    // value at the same place in the other.
    QStringList columns{Columns::Name,     Columns::Address,      Columns::Category,   Columns::Remark,
                        Columns::Account,  Columns::AccountId,    Columns::PasswordId, Columns::IdType,
                        Columns::ButtonId, Columns::ButtonIdType, Columns::ControlType};
    QVariantList values{b.name,       b.address, b.category, b.remark,       b.account,    b.accountId,
                        b.passwordId, b.idType,  b.buttonId, b.buttonIdType, b.controlType};
    const qint64 id = m_shownId;
    // A password that could not be opened is not written at all: whatever the database holds by
    // now (sealed again, unsealed by a change of protection meanwhile) stays, and goes along with a
    // new address.
    if (!m_passwordUnopened) {
        PasswordAccess access(*m_mainWindow.Globals().Vault, services, this);
        // Sealed for the address about to be stored, not the one shown before. Refill will open it
        // with the address it finds in the record: after a change from A to B, a value sealed for
        // A would count as moved.
        const std::optional<QString> password = access.Seal(b.password, {Columns::Password, id, b.address});
        if (!password)
            return;
        const std::optional<QString> secret = access.Seal(b.otpSecret, {Columns::OtpSecret, id, b.address});
        if (!secret)
            return;
        // Added only when both are sealed. A failure above returns before the row is written, so a
        // new address never goes in without the values sealed for it.
        columns << Columns::Password << Columns::OtpSecret;
        values.append(*password);
        values.append(*secret);
    }
    if (!m_mainWindow.ChangeBookmarkRow(id, columns, values, this))
        return;
    // Moves on only after the row has been written; after a failed write the old address is still
    // the one the stored values are sealed for.
    m_shownAddress = b.address;
    m_mainWindow.ShowModifiedBookmark(row, oldCategory, b, !b.account.isEmpty());
    services.ShowMessage(BookmarkTexts::ModifySucceeded, MessageStyle::Ok | MessageStyle::InformationIcon, {},
                         this);
}

// True means the secret may be stored and the caller can go on. False means that the user has been
// told why not, so the callers return without a message of their own.
bool AccountDialog::RefuseBadSecret()
{
    const QString problem = OneTimeCode->Problem();
    if (problem.isEmpty())
        return true;
    m_mainWindow.Services().ShowMessage(problem, MessageStyle::Ok | MessageStyle::ErrorIcon,
                                        BookmarkTexts::ErrorTitle, this);
    // Set after the message has closed, so that the cursor stands in the box that has to be
    // corrected.
    OneTimeCode->动态码密钥框->setFocus();
    return false;
}
