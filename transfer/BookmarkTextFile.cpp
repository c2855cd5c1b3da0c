#include "BookmarkTextFile.h"

#include "BookmarkTextReader.h"

#include <QBuffer>

namespace BookmarkTextFile {

QByteArray Format(const Line& line)
{
    return (line.name + u'|' + line.address + u'|' + line.category + u'|' + line.remark).toUtf8() + "\r\n";
}

Read Parse(const QByteArray& bytes)
{
    QBuffer buffer(const_cast<QByteArray*>(&bytes));
    buffer.open(QIODevice::ReadOnly);
    BookmarkTextReader reader(buffer);
    Read read;
    Line line;
    while (reader.Next(line))
        read.lines.append(std::move(line));
    read.skipped = reader.Skipped();
    read.notPages = reader.NotPages();
    return read;
}

} // namespace BookmarkTextFile
