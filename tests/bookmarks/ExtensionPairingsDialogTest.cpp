/*
 * Checks the dialog of extension pairings against a database made for the test in a temporary
 * directory. Two pairings are added through ExtensionPairings, the first is removed by the
 * dialog's button, and both the table and the stored keys are looked at afterwards.
 */
#include "ExtensionPairingsDialog.h"
#include "DatabaseFile.h"
#include "ExtensionPairings.h"
#include "PasswordVault.h"
#include "RecordTable.h"

#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

// 浏览器扩展 lists the pairings of the collection and takes the chosen one away.
class ExtensionPairingsDialogTest : public QObject {
    Q_OBJECT

private slots:
    void listsAndRemovesThePairings()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qavex.mdb"));
        QVERIFY(CreateDatabaseFile(path));
        RecordTable records;
        QVERIFY(records.Open(path));
        PasswordVault vault(records);
        ExtensionPairings pairings(records, vault);
        // Both pairings get the same 32 bytes, so a key found at the end can only be told apart by
        // the identifier Add returned.
        const QByteArray key(32, 'k');
        const std::optional<QString> chromium =
            pairings.Add(QStringLiteral("Chromium"), QStringLiteral("甲"), key);
        const std::optional<QString> firefox =
            pairings.Add(QStringLiteral("Firefox"), QStringLiteral("乙"), key);
        QVERIFY(chromium && firefox);

        ExtensionPairingsDialog dialog(pairings);
        dialog.show();
        auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("配对列表"));
        auto* remove = dialog.findChild<QPushButton*>(QStringLiteral("取消配对"));
        QVERIFY(table && remove);
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->item(1, 0)->text(), QStringLiteral("Firefox"));
        // Nothing is selected yet, so there is no pairing to remove and the button stays disabled
        // until a row is chosen.
        QVERIFY(!remove->isEnabled());
        table->selectRow(0);
        QVERIFY(remove->isEnabled());
        remove->click();
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("Firefox"));
        QByteArray kept;
        // The removal must reach the store and not just the table: the removed identifier is
        // Unknown, while the other still gives its key unchanged.
        QCOMPARE(pairings.KeyOf(*chromium, kept), ExtensionPairings::KeyState::Unknown);
        QCOMPARE(pairings.KeyOf(*firefox, kept), ExtensionPairings::KeyState::Found);
        QCOMPARE(kept, key);
    }
};

QTEST_MAIN(ExtensionPairingsDialogTest)
#include "ExtensionPairingsDialogTest.moc"
