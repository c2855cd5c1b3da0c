#pragma once

#include <QTableView>

// The bookmark list. Where its rows leave room it tells a newcomer how to begin: every command
// lives in the right-click menu, which nothing on screen shows. A table of rows of one height:
// a million rows cost it nothing to lay out (a tree view keeps an item for each).
class BookmarkListView : public QTableView {
    Q_OBJECT

public:
    explicit BookmarkListView(QWidget* parent = nullptr);

    // The hint drawn under the rows now; empty when the rows leave no room for it.
    QString Hint() const;

protected:
    // The widest of the rows that fit on screen from the top one shown: the table's own measure
    // walks every row while the list is hidden, a million of them at start.
    int sizeHintForColumn(int column) const override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FitRowHeight();
    QRect FreeArea() const;
    QRect HintRect(const QString& hint) const;
    QString HintFor() const;
};
