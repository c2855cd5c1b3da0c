#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QIcon>
#include <QList>

#include "ListIds.h"
#include "RecordStore.h"

#include <array>
#include <future>
#include <unordered_map>
#include <vector>

class RecordTable;

// The rows of the bookmark list: name, address, category, remark, and whether the bookmark
// carries login data. The list holds only the rows' IDs; their texts are read from the database
// as they are shown, a block at a time, so a list of a million rows costs what is on screen.
// Refills rewrite rows in place, so a view of many rows never resets.
class BookmarkListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NameColumn, AddressColumn, CategoryColumn, RemarkColumn, ColumnCount };

    struct Row {
        std::array<QString, ColumnCount> cells;
        bool hasLogin = false;
        // The row's ID in table 网址: addresses need not be unique in collections from the
        // Windows program, so a row is changed and deleted by this. 0: not known.
        qint64 id = 0;
        bool operator==(const Row&) const = default;
    };

    explicit BookmarkListModel(QObject* parent = nullptr);
    ~BookmarkListModel() override;
    // Where rows not in memory are read from.
    void SetSource(RecordTable* records) { m_source = records; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    Row RowAt(int row) const;
    QString Cell(int row, Column column) const { return RowAt(row).cells[column]; }
    qint64 IdAt(int row) const { return m_ids.At(size_t(row)); }

    void AppendRow(const Row& row);
    void AppendRows(QList<Row> rows);
    // Rows known by ID only: their texts are read when they are shown.
    void AppendIds(const std::vector<qint64>& ids);
    void SetRow(int row, const Row& values);
    void RemoveRow(int row);
    // Rows in descending order; neighbouring rows go in one step.
    void RemoveRows(const QList<int>& descendingRows);
    void RemoveAll();
    // Overwrites the rows that stay (signalling only those whose bookmark changed), appends beyond
    // the old count and removes the surplus from the bottom.
    void Rewrite(std::vector<qint64> ids);
    // The first rows now, the rest once `rest` has read them on a thread of its own: a long list
    // is painted before it is all read. Every change of the rows waits for them first.
    void RewriteInTwo(std::vector<qint64> first, RecordStore::IdReader rest);
    // Rows put in a column's order, which holds until rows are added or rewritten, or a row's text
    // in that column changes (OrderForgotten then).
    void RewriteInOrder(std::vector<qint64> ids, int column, Qt::SortOrder order);
    // -1 while the rows are in stored order.
    int SortColumn() const { return m_sortColumn; }
    Qt::SortOrder SortOrder() const { return m_sortOrder; }
    // The database changed behind the rows shown: they are read again as they are shown.
    void Reread();

    const QColor& TextBackground() const { return m_textBackground; }
    void SetTextBackground(const QColor& color);
    void SetTextColor(const QColor& color);

signals:
    // The rest of a list rewritten in two could not be read; the first rows stay.
    void ListUnread();
    // The rows are no longer in the order of a column.
    void OrderForgotten();

private:
    // The rest of a list rewritten in two, in place (waiting for it if need be).
    void Complete();
    // A rest still being read is stopped and waited for.
    void GiveUpRest();
    void RewriteNow(std::vector<qint64> ids);
    void ForgetOrder();

    void Remember(const Row& row) const;
    void Fetch(int row) const;

    ListIds m_ids;
    QColor m_textBackground;
    QColor m_textColor;
    QIcon m_icon;
    QIcon m_loginIcon;
    RecordTable* m_source = nullptr;
    // Texts of rows seen lately, by ID; dropped whole when it grows past a few screens' worth.
    mutable std::unordered_map<qint64, Row> m_cache;
    std::future<std::optional<std::vector<qint64>>> m_rest;
    std::function<void()> m_giveUpRest;
    int m_rewrites = 0; // tells a rest that comes late from the one awaited
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
