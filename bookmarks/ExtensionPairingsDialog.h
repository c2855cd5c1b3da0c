#pragma once

#include <QDialog>

class ExtensionPairings;
class QPushButton;
class QTableWidget;

// "浏览器扩展": the browser extensions paired with this collection, and 取消配对 for the chosen one.
// An extension whose pairing is gone gets 未配对 at its next message.
class ExtensionPairingsDialog : public QDialog {
    Q_OBJECT
public:
    ExtensionPairingsDialog(ExtensionPairings& pairings, QWidget* parent = nullptr);

private:
    void Fill();
    void RemoveChosen();

    ExtensionPairings& m_pairings;
    QTableWidget* m_table;
    QPushButton* m_remove;
};
