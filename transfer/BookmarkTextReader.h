#pragma once

#include "BookmarkLineSource.h"

#include <QString>
#include <QStringDecoder>

#include <optional>

class QIODevice;

// The "|" text read a part at a time: the encoding is found from the first part (UTF-8 from
// qavex, GBK from the Windows program), every line checked as "添加" checks an entry.
class BookmarkTextReader : public BookmarkLineSource {
public:
    // The device stays the caller's and must outlive the reader.
    explicit BookmarkTextReader(QIODevice& device);

    bool Next(BookmarkTextFile::Line& line) override;
    qint64 Done() const override;
    qint64 Total() const override;
    bool Failed() const override { return m_failed; }

private:
    // The next part of whole lines into m_text; false at the end of the file.
    bool ReadPart();
    // The line's fields, or false when it is left out (and counted as such).
    bool Check(QStringView text, BookmarkTextFile::Line& line);

    QIODevice& m_device;
    std::optional<QStringDecoder> m_decoder;
    QByteArray m_carried; // the bytes after the last line break of the part read
    QString m_text;
    qsizetype m_at = 0;
    int m_number = 0;
    bool m_atEnd = false;
    bool m_failed = false;
};
