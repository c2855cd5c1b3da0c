/*
 * Turns bookmarks into "|" lines and back. Writing goes through AppendFormatted, which mends only
 * the fields that need it and encodes all four straight into the caller's buffer; reading is left
 * to BookmarkTextReader over an in-memory device.
 */
#include "BookmarkTextFile.h"

#include "BookmarkTextReader.h"

#include <QBuffer>
#include <QStringEncoder>

#include <algorithm>

namespace BookmarkTextFile {

namespace {

bool Fits(QStringView field)
{
    return std::none_of(field.begin(), field.end(),
                        [](QChar c) { return c == u'|' || c == u'\r' || c == u'\n'; });
}

QString Mended(QStringView field)
{
    // Each character gives at most one, so the reserve suffices; "a\r\nb" becomes "a b", but
    // "\n\r" gives two spaces.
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
    const QStringView fields[] = {line.name, line.address, line.category, line.remark};
    QByteArray out;
    AppendFormatted(out, fields, mended);
    return out;
}

void AppendFormatted(QByteArray& out, const QStringView* fields, int* mended)
{
    // Nearly every field has nothing to mend and is encoded as it is, straight into `out`.
    QString kept[4];
    // These views may point into `kept`, which must live until the encoding below is done.
    QStringView line[4];
    for (int i = 0; i < 4; ++i) {
        line[i] = fields[i];
        if (!Fits(fields[i])) {
            kept[i] = Mended(fields[i]);
            line[i] = kept[i];
            // Counts fields, not characters: "a|b|c" adds one.
            if (mended)
                ++*mended;
        }
    }
    static thread_local QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    // Three "|" and the CRLF; requiredSpace is an upper bound, so the surplus is cut off after
    // writing.
    qsizetype room = 5;
    for (int i = 0; i < 4; ++i)
        room += encoder.requiredSpace(line[i].size());
    const qsizetype start = out.size();
    out.resize(start + room);
    char* at = out.data() + start;
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            *at++ = '|';
        at = encoder.appendToBuffer(at, line[i]);
    }
    *at++ = '\r';
    *at++ = '\n';
    out.resize(at - out.constData());
}

Read Parse(const QByteArray& bytes)
{
    // QBuffer wants a non-const pointer; opened read-only, it leaves `bytes` unchanged.
    QBuffer buffer(const_cast<QByteArray*>(&bytes));
    buffer.open(QIODevice::ReadOnly);
    BookmarkTextReader reader(buffer);
    Read read;
    Line line;
    while (reader.Next(line))
        read.lines.append(std::move(line));
    // Taken after the loop, since the reader adds to both as it goes.
    read.skipped = reader.Skipped();
    read.notPages = reader.NotPages();
    return read;
}

} // namespace BookmarkTextFile
