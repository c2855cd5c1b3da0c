#pragma once

#include <QString>
#include <Qt>

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

class RecordTable;
class QWidget;

// The bookmark list in the order of one of its columns as a Chinese reader expects it: by pinyin,
// letters without case, numbers by their value (站点2 before 站点10); equal texts keep the
// order the rows were stored in, either way.
class BookmarkListSort {
public:
    // The rows' IDs with the texts of the column, handed to `each`; false when stopped or unread.
    using Reading = std::function<bool(const std::function<void(qint64, const QString&)>& each,
                                       const std::atomic<bool>& stop)>;

    // `listed` in the column's order; with `everyRow`, every row the reading gives instead (a list
    // of the whole collection need not be held twice). Rows the reading does not give (deleted
    // meanwhile) are left out. Nullopt when stopped or unread.
    static std::optional<std::vector<qint64>> Order(const Reading& reading, std::vector<qint64> listed,
                                                    bool everyRow, Qt::SortOrder order,
                                                    const std::atomic<bool>& stop);

    // The same for `column` of table 网址, the reading done beside the window with progress after
    // `progressDelayMs` and 取消 (a server's rows are read as its other statements are). Nullopt when
    // cancelled or unread (`unread` set).
    static std::optional<std::vector<qint64>> OrderOfColumn(QWidget* owner, RecordTable& database,
                                                            const QString& column, std::vector<qint64> listed,
                                                            bool everyRow, Qt::SortOrder order,
                                                            int progressDelayMs, bool& unread);
};
