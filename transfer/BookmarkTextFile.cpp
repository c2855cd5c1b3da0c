#include "BookmarkTextFile.h"

#include "BookmarkTextReader.h"

#include <QBuffer>
#include <QStringEncoder>

#include <algorithm>

namespace BookmarkTextFile {

namespace {

QString Mended(const QString& field, int* mended)
{
    const auto unfit = [](QChar c) { return c == u'|' || c == u'\r' || c == u'\n'; };
    if (std::none_of(field.cbegin(), field.cend(), unfit))
        return field;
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

void AppendFormatted(QByteArray& out, const QStringView* fields, int* mended)
{
    const auto unfit = [](QChar c) { return c == u'|' || c == u'\r' || c == u'\n'; };
    const bool fit = std::none_of(fields, fields + 4, [&](QStringView field) {
        return std::any_of(field.begin(), field.end(), unfit);
    });
    if (!fit) {
        out += Format(
            {fields[0].toString(), fields[1].toString(), fields[2].toString(), fields[3].toString()}, mended);
        return;
    }
    // Encoded straight into `out`: nearly every line has nothing to mend.
    static thread_local QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    qsizetype room = 5;
    for (int i = 0; i < 4; ++i)
        room += encoder.requiredSpace(fields[i].size());
    const qsizetype start = out.size();
    out.resize(start + room);
    char* at = out.data() + start;
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            *at++ = '|';
        at = encoder.appendToBuffer(at, fields[i]);
    }
    *at++ = '\r';
    *at++ = '\n';
    out.resize(at - out.constData());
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
