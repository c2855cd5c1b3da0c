/*
 * Turns one bookmark into a line of the "|" text, and a whole byte array back into bookmarks.
 * Writing replaces what the format cannot hold, so a replaced character does not come back on
 * reading; the rules for reading are all BookmarkTextReader's.
 */
#include "BookmarkTextFile.h"

#include "BookmarkTextReader.h"

#include <QBuffer>

#include <algorithm>

namespace BookmarkTextFile {

namespace {

QString Mended(const QString& field, int* mended)
{
    const auto unfit = [](QChar c) { return c == u'|' || c == u'\r' || c == u'\n'; };
    if (std::none_of(field.cbegin(), field.cend(), unfit))
        return field;
    // Counted once for the field, however many characters change: "a|b|c" adds 1.
    if (mended)
        ++*mended;
    QString text;
    text.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == u'|')
            text += u'｜';
        else if (field[i] == u'\r' || field[i] == u'\n') {
            text += u' ';
            // One space for a CRLF.
            if (field[i] == u'\r' && i + 1 < field.size() && field[i + 1] == u'\n')
                ++i;
        } else
            text += field[i];
    }
    return text;
}

} // namespace

QByteArray Format(const Line& line, int* mended)
{
    return (Mended(line.name, mended) + u'|' + Mended(line.address, mended) + u'|' +
            Mended(line.category, mended) + u'|' + Mended(line.remark, mended))
               .toUtf8() +
           "\r\n";
}

Read Parse(const QByteArray& bytes)
{
    // The cast only satisfies QBuffer's constructor: opened read-only, the buffer does not write
    // to the bytes.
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
