/*
 * Builds a dialog with one checkable row for each browser profile it is given and hands back the
 * ticked ones. Row n of the list stands for m_profiles[n], and ChosenProfiles() relies on that, so
 * the list must stay unsorted and complete. The import button follows the ticks: it is set once
 * when the dialog is built and again whenever a row changes.
 */
#include "BrowserImportDialog.h"

#include "BookmarkTexts.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

BrowserImportDialog::BrowserImportDialog(QList<BrowserProfile> profiles, QWidget* owner)
    : QDialog(owner), m_profiles(std::move(profiles))
{
    setObjectName(QStringLiteral("BrowserImportDialog"));
    setWindowTitle(BookmarkTexts::BrowserImportCaption);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(BookmarkTexts::ChooseBrowsers, this));
    列表框_浏览器 = new QListWidget(this);
    列表框_浏览器->setObjectName(QStringLiteral("列表框_浏览器"));
    for (const BrowserProfile& profile : m_profiles) {
        // A profile named like its browser shows the name once; otherwise both appear, as in
        // "Browser – Work".
        const QString name = profile.name == profile.browser
                                 ? profile.browser
                                 : profile.browser + QStringLiteral(" – ") + profile.name;
        const bool refused = profile.refused != BrowserProfile::Refusal::None;
        auto* item = new QListWidgetItem(
            refused ? BookmarkTexts::ProfileRefusedEntry.arg(name, RefusalText(profile.refused))
                    : BookmarkTexts::ProfileEntry.arg(name).arg(profile.bookmarkCount),
            列表框_浏览器);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Readable profiles start ticked, so pressing the default button at once imports them all;
        // a refused one starts unticked and, disabled below, stays so.
        item->setCheckState(refused ? Qt::Unchecked : Qt::Checked);
        // Shown so that the user knows it was found, and why it cannot be chosen.
        if (refused)
            item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
        item->setToolTip(profile.path);
    }
    layout->addWidget(列表框_浏览器);
    auto* buttons = new QDialogButtonBox(this);
    按钮_导入 = buttons->addButton(BookmarkTexts::ImportButton, QDialogButtonBox::AcceptRole);
    按钮_导入->setObjectName(QStringLiteral("按钮_导入"));
    按钮_导入->setDefault(true);
    按钮_取消 = buttons->addButton(BookmarkTexts::CancelButton, QDialogButtonBox::RejectRole);
    按钮_取消->setObjectName(QStringLiteral("按钮_取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Nothing ticked, nothing to import.
    connect(列表框_浏览器, &QListWidget::itemChanged, this,
            [this] { 按钮_导入->setEnabled(!ChosenProfiles().isEmpty()); });
    layout->addWidget(buttons);
    // itemChanged was connected after the rows were filled, so the first state is set here: with
    // every profile refused the button starts disabled.
    按钮_导入->setEnabled(!ChosenProfiles().isEmpty());
    resize(420, 260);
}

QList<BrowserProfile> BrowserImportDialog::ChosenProfiles() const
{
    QList<BrowserProfile> chosen;
    for (int row = 0; row < 列表框_浏览器->count(); ++row) {
        if (列表框_浏览器->item(row)->checkState() == Qt::Checked)
            chosen.append(m_profiles[row]);
    }
    return chosen;
}
