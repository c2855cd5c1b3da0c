#include "BookmarkHtmlFile.h"

#include "BookmarkHtmlReader.h"
#include "BookmarkHtmlWriter.h"
#include "TransferTexts.h"

#include <QBuffer>
#include <QDir>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace BookmarkHtmlFile {

namespace {

constexpr QStringView PageSchemes[] = {u"http", u"https", u"ftp", u"file"};

} // namespace

bool IsPageAddress(QStringView address)
{
    // What comes before the first colon is a scheme only when it reads like one: "www.a.cn:8080/"
    // and "localhost:8080" are a host and its port. Read by hand: a pattern per line cost an
    // import of ten million lines seconds.
    if (address.isEmpty())
        return false;
    const auto letter = [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    const qsizetype colon = address.indexOf(u':');
    if (colon <= 0 || !letter(address[0]))
        return true;
    for (qsizetype i = 1; i < colon; ++i) {
        const QChar c = address[i];
        if (!letter(c) && !(c >= u'0' && c <= u'9') && c != u'+' && c != u'-')
            return true;
    }
    if (colon + 1 < address.size() && address[colon + 1].isDigit())
        return true;
    // An address without a scheme ("www.baidu.com"), as typed into 添加 or kept by the Windows
    // program, is a page the browser finds.
    const QStringView scheme = address.first(colon);
    return std::any_of(std::begin(PageSchemes), std::end(PageSchemes),
                       [&](QStringView one) { return scheme.compare(one, Qt::CaseInsensitive) == 0; });
}

QString CategoryOf(const QStringList& folders)
{
    const QString joined = folders.join(u'/');
    return joined.isEmpty() ? TransferTexts::LooseBookmarksCategory : joined;
}

Contents Parse(const QByteArray& bytes)
{
    QBuffer buffer(const_cast<QByteArray*>(&bytes));
    buffer.open(QIODevice::ReadOnly);
    BookmarkHtmlReader reader(buffer);
    Contents contents;
    BookmarkTextFile::Line line;
    while (reader.Next(line))
        contents.lines.append(std::move(line));
    contents.notPages = reader.NotPages();
    return contents;
}

QByteArray Format(const QList<BookmarkTextFile::Line>& lines, int* flattened)
{
    QStringList categories;
    QSet<QString> known;
    for (const BookmarkTextFile::Line& line : lines)
        if (!known.contains(line.category)) {
            known.insert(line.category);
            categories.append(line.category);
        }
    QByteArray html;
    // Held in memory whole anyway: nothing waits in a file.
    BookmarkHtmlWriter writer(
        categories,
        [&](const QByteArray& part) {
            html += part;
            return true;
        },
        QDir::tempPath(), std::numeric_limits<qsizetype>::max());
    for (const BookmarkTextFile::Line& line : lines)
        writer.Add(line);
    writer.Finish();
    if (flattened)
        *flattened += writer.Flattened();
    return html;
}

} // namespace BookmarkHtmlFile
