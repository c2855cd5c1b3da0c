/*
 * Lists the stored pairings in a three-column table and removes the one the user selects. The
 * constructor builds the controls, connects them and ends with the first fill; a removal fills the
 * table again from the pairing store, so the rows are read back rather than edited in place. The
 * pairing's ID travels inside the table cells, which ties a selected row to its stored entry.
 */
#include "ExtensionPairingsDialog.h"

#include "BookmarkTexts.h"
#include "ExtensionPairings.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

ExtensionPairingsDialog::ExtensionPairingsDialog(ExtensionPairings& pairings, QWidget* parent)
    : QDialog(parent), m_pairings(pairings), m_table(new QTableWidget(0, 3, this)),
      m_remove(new QPushButton(BookmarkTexts::UnpairButton, this))
{
    setWindowTitle(BookmarkTexts::ExtensionPairingsCaption);
    setObjectName(QStringLiteral("浏览器扩展"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(BookmarkTexts::ExtensionPairingsNote, this));
    m_table->setObjectName(QStringLiteral("配对列表"));
    m_table->setHorizontalHeaderLabels(
        {BookmarkTexts::PairedBrowser, BookmarkTexts::PairedExtension, BookmarkTexts::PairedAt});
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_table);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(BookmarkTexts::CloseButton);
    m_remove->setObjectName(QStringLiteral("取消配对"));
    buttons->addButton(m_remove, QDialogButtonBox::ActionRole);
    layout->addWidget(buttons);
    // Close carries the reject role, so its click arrives here as `rejected`.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_remove, &QPushButton::clicked, this, &ExtensionPairingsDialog::RemoveChosen);
    connect(m_table, &QTableWidget::itemSelectionChanged, this,
            [this] { m_remove->setEnabled(!m_table->selectedItems().isEmpty()); });
    resize(520, 300);
    Fill();
}

void ExtensionPairingsDialog::Fill()
{
    const QList<ExtensionPairings::Pairing> pairings = m_pairings.All();
    // Rows beyond the new count are dropped with their items; with no pairings the table is left
    // empty.
    m_table->setRowCount(int(pairings.size()));
    for (int row = 0; row < pairings.size(); ++row) {
        const ExtensionPairings::Pairing& pairing = pairings[row];
        // A time that does not parse is shown as stored; 2024-05-06T07:08:09 becomes 2024-05-06
        // 07:08.
        const QDateTime at = QDateTime::fromString(pairing.pairedAt, Qt::ISODate);
        const QString cells[] = {pairing.browser, pairing.extension,
                                 at.isValid() ? at.toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                                              : pairing.pairedAt};
        for (int column = 0; column < 3; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            // All three cells of a row carry the ID, so whichever selected item comes first
            // identifies the pairing.
            item->setData(Qt::UserRole, pairing.id);
            m_table->setItem(row, column, item);
        }
    }
    m_table->resizeColumnsToContents();
    m_remove->setEnabled(false);
}

void ExtensionPairingsDialog::RemoveChosen()
{
    const QList<QTableWidgetItem*> chosen = m_table->selectedItems();
    if (chosen.isEmpty())
        return;
    // The ID is taken out before Fill, which replaces the items `chosen` points to.
    if (!m_pairings.Remove(chosen.first()->data(Qt::UserRole).toString()))
        QMessageBox::warning(this, BookmarkTexts::ErrorTitle, BookmarkTexts::UnpairFailed);
    // Runs after a failed removal too, so the table shows what is still stored.
    Fill();
}
