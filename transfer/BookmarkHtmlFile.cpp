#include "BookmarkHtmlFile.h"

#include "BookmarkHtmlReader.h"
#include "BookmarkHtmlWriter.h"
#include "TransferTexts.h"

#include <QBuffer>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace BookmarkHtmlFile {

bool IsPageAddress(const QString& address)
{
    static const QStringList schemes = {QStringLiteral("http"), QStringLiteral("https"),
                                        QStringLiteral("ftp"), QStringLiteral("file")};
    // What comes before the first colon is a scheme only when it reads like one: "www.a.cn:8080/"
    // and "localhost:8080" are a host and its port.
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+-]*):(?!\\d)"));
    if (address.isEmpty())
        return false;
    const QRegularExpressionMatch match = scheme.match(address);
    // An address without one ("www.baidu.com"), as typed into 添加 or kept by the Windows program,
    // is a page the browser finds.
    return !match.hasMatch() || schemes.contains(match.captured(1).toLower());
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
    QHash<QString, QList<const BookmarkTextFile::Line*>> byCategory;
    for (const BookmarkTextFile::Line& line : lines) {
        auto known = byCategory.find(line.category);
        if (known == byCategory.end()) {
            categories.append(line.category);
            known = byCategory.insert(line.category, {});
        }
        known->append(&line);
    }
    QByteArray html;
    BookmarkHtmlWriter writer(categories, [&](const QByteArray& part) {
        html += part;
        return true;
    });
    std::sort(categories.begin(), categories.end(), [&](const QString& a, const QString& b) {
        return writer.FolderOrderOf(a) < writer.FolderOrderOf(b);
    });
    for (const QString& category : categories)
        for (const BookmarkTextFile::Line* line : byCategory.value(category))
            writer.Add(*line);
    writer.Finish();
    if (flattened)
        *flattened += writer.Flattened();
    return html;
}

} // namespace BookmarkHtmlFile
