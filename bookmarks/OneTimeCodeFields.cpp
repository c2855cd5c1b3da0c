/*
 * Builds the one-time code rows of a bookmark's form and keeps the code on show current. Each
 * change of the secret field's text, whether typed, set by SetSecret or read from a QR code, runs
 * TakeSecret, which parses it into m_secret and m_problem. Refresh turns those two into a code
 * with its seconds left, or into a reason why there is none, and a timer repeats it without
 * parsing again. Both ways of reading a picture work aside under a WorkProgress and end in
 * TakeQrText, which writes to the field only what parses as a secret.
 */
#include "OneTimeCodeFields.h"

#include "BookmarkTexts.h"
#include "MessageStyle.h"
#include "OneTimeCode.h"
#include "OtpSecret.h"
#include "Placement.h"
#include "QrCodeReader.h"
#include "RuntimeServices.h"
#include "WorkProgress.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace {

QString ProblemText(OtpSecret::Problem problem)
{
    // There is no default label, so a compiler can warn when a new problem is left without a text.
    // None leaves the switch and gives an empty string.
    switch (problem) {
    case OtpSecret::Problem::NotTotp:
        return BookmarkTexts::OtpNotTotp;
    case OtpSecret::Problem::BadBase32:
        return BookmarkTexts::OtpBadBase32;
    case OtpSecret::Problem::BadAlgorithm:
        return BookmarkTexts::OtpBadAlgorithm;
    case OtpSecret::Problem::BadDigits:
        return BookmarkTexts::OtpBadDigits;
    case OtpSecret::Problem::BadPeriod:
        return BookmarkTexts::OtpBadPeriod;
    case OtpSecret::Problem::None:
        break;
    }
    return {};
}

// Eight digits in the code's bold font.
constexpr int CodeWidth = 90;

QLabel* RowLabel(QWidget* box, const QString& name, const QString& caption, int top)
{
    // Spans 2 to 102, which leaves two pixels before the fields that start at 104.
    auto* label = Place(new QLabel(caption, box), name, 2, top, 100, 20);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

OneTimeCodeFields::OneTimeCodeFields(QWidget* box, int top, QWidget* owner, RuntimeServices& services)
    : QObject(owner), m_owner(owner), m_services(services), m_clock(new QTimer(this))
{
    namespace T = BookmarkTexts;
    标签14 = RowLabel(box, QStringLiteral("标签14"), T::OtpSecretField, top);
    动态码密钥框 = Place(new QLineEdit(box), QStringLiteral("动态码密钥框"), 104, top, 196, 20);
    // Hidden like the password, and shown the same way: a stored secret stays whole when typed into.
    动态码密钥框->setEchoMode(QLineEdit::Password);
    显示密钥 = Place(new QToolButton(box), QStringLiteral("显示密钥"), 304, top, 40, 20);
    显示密钥->setText(T::ShowPassword);
    显示密钥->setCheckable(true);
    connect(显示密钥, &QToolButton::toggled, this, [this](bool shown) {
        动态码密钥框->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    });
    读取图片按钮 =
        Place(new QPushButton(T::ReadQrCode, box), QStringLiteral("读取图片按钮"), 348, top - 1, 118, 22);
    auto* menu = new QMenu(读取图片按钮);
    menu->addAction(T::QrFromFile, this, &OneTimeCodeFields::ReadFromFile);
    menu->addAction(T::QrFromClipboard, this, &OneTimeCodeFields::ReadFromClipboard);
    读取图片按钮->setMenu(menu);

    标签15 = RowLabel(box, QStringLiteral("标签15"), T::CurrentCodeField, top + 24);
    验证码框 = Place(new QLabel(box), QStringLiteral("验证码框"), 104, top + 24, CodeWidth, 20);
    QFont codeFont = 验证码框->font();
    codeFont.setFamily(QStringLiteral("monospace"));
    codeFont.setBold(true);
    codeFont.setPointSizeF(codeFont.pointSizeF() * 1.2);
    验证码框->setFont(codeFont);
    验证码框->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The code spans 104 to 194 and this label starts at 202, ending at 372, short of the copy
    // button at 396. Refresh moves it when there is no code.
    剩余时间框 = Place(new QLabel(box), QStringLiteral("剩余时间框"), CodeWidth + 112, top + 24, 170, 20);
    复制按钮 = Place(new QPushButton(T::CopyCode, box), QStringLiteral("复制按钮"), 396, top + 23, 70, 22);
    connect(复制按钮, &QPushButton::clicked, this, [this] {
        if (ShownCode().isEmpty())
            return;
        QGuiApplication::clipboard()->setText(ShownCode());
        // Said where it was asked for, a moment long.
        复制按钮->setText(BookmarkTexts::CodeCopied);
        // With the button as context, the call is dropped if the button is destroyed within the
        // 1.5 seconds.
        QTimer::singleShot(1500, 复制按钮, [this] { 复制按钮->setText(BookmarkTexts::CopyCode); });
    });
    // Connected only after all widgets exist, because TakeSecret leads to Refresh, which touches
    // the code, the remaining time and the copy button.
    connect(动态码密钥框, &QLineEdit::textChanged, this, &OneTimeCodeFields::TakeSecret);
    connect(m_clock, &QTimer::timeout, this, &OneTimeCodeFields::Refresh);
    // Often enough that the seconds shown never lag the phone's by a whole one.
    m_clock->start(250);
    // Puts the rows into their state for an empty field at once, not only at the first tick.
    TakeSecret();
}

QString OneTimeCodeFields::Secret() const
{
    return 动态码密钥框->text().trimmed();
}

void OneTimeCodeFields::SetSecret(const QString& secret)
{
    // A changed text runs TakeSecret through textChanged. Setting the text already there emits
    // nothing, and the earlier parse still holds.
    动态码密钥框->setText(secret);
}

// Locking empties the field, and unlocking does not bring the secret back: the caller has to set
// it again. The stored flag only decides whether the row says that the secret is locked or that
// there is none.
void OneTimeCodeFields::SetLocked(bool locked, const QString& placeholder, bool stored)
{
    // Set before the field is cleared, since clearing a filled field already refreshes the row and
    // reads this flag.
    m_lockedStored = locked && stored;
    动态码密钥框->setEnabled(!locked);
    显示密钥->setEnabled(!locked);
    读取图片按钮->setEnabled(!locked);
    动态码密钥框->setPlaceholderText(locked ? placeholder : QString());
    if (locked)
        动态码密钥框->clear();
    // Needed although clear() may have refreshed already: a field that was empty emits no change,
    // and unlocking changes no text at all.
    Refresh();
}

QString OneTimeCodeFields::Problem() const
{
    return ProblemText(m_problem);
}

QString OneTimeCodeFields::ShownCode() const
{
    // The copy button is enabled only along with a code, so it serves as the test here.
    // isEnabled() is also false while a parent widget is disabled, and then no code is given.
    return 复制按钮->isEnabled() ? 验证码框->text() : QString();
}

void OneTimeCodeFields::TakeSecret()
{
    // Reset first, so that a problem from the previous text cannot outlast a parse that reports
    // none.
    m_problem = OtpSecret::Problem::None;
    m_secret = OtpSecret::Parse(Secret(), &m_problem);
    Refresh();
}

void OneTimeCodeFields::Refresh()
{
    const OtpSecret::Problem problem = m_problem;
    const std::optional<OtpSecret>& secret = m_secret;
    // Read once for both the code and the countdown. Two readings on either side of a period's end
    // could pair the old code with a nearly full countdown.
    const qint64 now = OneTimeCode::Now();
    const QString code = secret ? OneTimeCode::At(*secret, now) : QString();
    验证码框->setText(code);
    验证码框->setVisible(!code.isEmpty());
    复制按钮->setEnabled(!code.isEmpty());
    // A code that is not empty also proves that the secret is present, which makes the dereference
    // below valid.
    if (!code.isEmpty()) {
        剩余时间框->setText(BookmarkTexts::CodeSecondsLeft.arg(OneTimeCode::SecondsLeft(*secret, now)));
        剩余时间框->setStyleSheet({});
        剩余时间框->setToolTip({});
        剩余时间框->setGeometry(CodeWidth + 112, 剩余时间框->y(), 170, 20);
        return;
    }
    // Without a code the row says why, where the code would stand.
    const bool invalid = problem != OtpSecret::Problem::None;
    // The label takes the hidden code's place and spans 104 to 388, still clear of the copy button
    // at 396. The geometry is set on both paths because the state can change with any keystroke.
    剩余时间框->setGeometry(104, 剩余时间框->y(), 284, 20);
    // An invalid secret is named before a locked one, and a missing one comes last.
    剩余时间框->setText(invalid          ? BookmarkTexts::OtpSecretInvalid
                        : m_lockedStored ? BookmarkTexts::OtpSecretLocked
                                         : BookmarkTexts::NoOtpSecret);
    剩余时间框->setStyleSheet(invalid ? QStringLiteral("color: #c00000") : QString());
    剩余时间框->setToolTip(ProblemText(problem));
}

void OneTimeCodeFields::ReadFromFile()
{
    QString path;
    if (!m_services.ChooseFile(FileDialogMode::Open, {}, BookmarkTexts::PictureFilter, path, m_owner))
        return;
    // A photo of a screen is large enough that decoding and scanning it take a while.
    WorkProgress progress(m_owner, BookmarkTexts::ReadingPicture);
    // Three layers, each empty for its own reason: the outer when the work gave no result, the
    // middle when the picture could not be read, the inner when it holds no QR code. The checks
    // below must keep this order, as each one dereferences the layer before it.
    const std::optional<std::optional<std::optional<QString>>> read =
        progress.RunAside<std::optional<std::optional<QString>>>(
            [path]() -> std::optional<std::optional<QString>> {
                QImageReader reader(path);
                // Applies the orientation stored in the picture, so a photo taken with the phone
                // turned is scanned upright.
                reader.setAutoTransform(true);
                const QImage picture = reader.read();
                if (picture.isNull())
                    return std::nullopt;
                return ReadQrCode(picture);
            });
    if (!read)
        return;
    if (!*read) {
        m_services.ShowMessage(BookmarkTexts::CannotReadPicture + QDir::toNativeSeparators(path),
                               MessageStyle::Ok | MessageStyle::ErrorIcon, BookmarkTexts::ErrorTitle,
                               m_owner);
        return;
    }
    if (!**read) {
        m_services.ShowMessage(BookmarkTexts::NoQrCodeInPicture, MessageStyle::Ok | MessageStyle::ErrorIcon,
                               BookmarkTexts::ErrorTitle, m_owner);
        return;
    }
    TakeQrText(***read);
}

void OneTimeCodeFields::ReadFromClipboard()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // The picture is taken from the clipboard here, on the window's thread; the work aside gets
    // its own QImage, which shares the pixels and does not touch the clipboard.
    const QImage picture = data && data->hasImage() ? qvariant_cast<QImage>(data->imageData()) : QImage();
    if (picture.isNull()) {
        m_services.ShowMessage(BookmarkTexts::NoPictureInClipboard,
                               MessageStyle::Ok | MessageStyle::ErrorIcon, BookmarkTexts::ErrorTitle,
                               m_owner);
        return;
    }
    WorkProgress progress(m_owner, BookmarkTexts::ReadingPicture);
    // One layer fewer than for a file, since an unreadable picture was already turned away above.
    const std::optional<std::optional<QString>> text =
        progress.RunAside<std::optional<QString>>([picture] { return ReadQrCode(picture); });
    if (!text)
        return;
    if (!*text) {
        m_services.ShowMessage(BookmarkTexts::NoQrCodeInPicture, MessageStyle::Ok | MessageStyle::ErrorIcon,
                               BookmarkTexts::ErrorTitle, m_owner);
        return;
    }
    TakeQrText(**text);
}

void OneTimeCodeFields::TakeQrText(const QString& text)
{
    // A QR code of something else (a web address, a payment) never replaces the secret; a bare
    // Base32 key of a useful length (80 bits and more) is a secret as typed.
    OtpSecret::Problem problem = OtpSecret::Problem::NotTotp;
    const QString given = text.trimmed();
    // Base32 carries 5 bits a character, so 16 characters make 80 bits. Four groups of four parted
    // by spaces are 19 characters but count as 16. A colon rules out web addresses and other texts
    // with a scheme.
    const bool bareKey = !given.contains(u':') && QString(given).remove(u' ').size() >= 16;
    if (!(given.startsWith(QStringLiteral("otpauth:"), Qt::CaseInsensitive) || bareKey) ||
        !OtpSecret::Parse(given, &problem)) {
        m_services.ShowMessage(ProblemText(problem), MessageStyle::Ok | MessageStyle::ErrorIcon,
                               BookmarkTexts::ErrorTitle, m_owner);
        return;
    }
    // The result of the parse above is not kept: changing the field runs TakeSecret, which parses
    // the text again and shows the code.
    动态码密钥框->setText(text.trimmed());
}
