#include "BookmarkHtmlFile.h"

#include "BookmarkHtmlReader.h"
#include "TransferTexts.h"

#include <QBuffer>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

namespace BookmarkHtmlFile {
namespace {

// On the folders qavex writes; browsers keep attributes they do not know or drop them.
constexpr const char* CategoryMark = "qavex_category";

QString Escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

} // namespace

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
    // Categories made from nested folders ("外层/内层") are written nested again, each folder in
    // the order it first appears, its own links before its folders.
    struct Folder {
        QString name;
        QList<const BookmarkTextFile::Line*> links;
        QList<qsizetype> folders;
    };
    std::vector<Folder> tree(1);
    // A folder by its parent and its own name: keyed by the whole path, a deep category would cost
    // the square of its depth.
    QHash<std::pair<qsizetype, QString>, qsizetype> byParent;
    QHash<QString, qsizetype> byCategory;
    for (const BookmarkTextFile::Line& line : lines) {
        auto known = byCategory.constFind(line.category);
        if (known == byCategory.cend()) {
            QStringList parts = line.category.split(u'/');
            if (parts.size() > DeepestFolder) {
                const QString rest = parts.mid(DeepestFolder - 1).join(u'/');
                parts.resize(DeepestFolder - 1);
                parts.append(rest);
                if (flattened)
                    ++*flattened;
            }
            qsizetype at = 0;
            for (QString& part : parts) {
                auto found = byParent.constFind({at, part});
                if (found == byParent.cend()) {
                    tree.push_back({part, {}, {}});
                    tree[size_t(at)].folders.append(qsizetype(tree.size()) - 1);
                    found = byParent.insert({at, std::move(part)}, qsizetype(tree.size()) - 1);
                }
                at = *found;
            }
            known = byCategory.insert(line.category, at);
        }
        tree[size_t(*known)].links.append(&line);
    }

    QString html = QStringLiteral("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
                                  "<!-- This is an automatically generated file.\n"
                                  "     It will be read and overwritten.\n"
                                  "     DO NOT EDIT! -->\n"
                                  "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
                                  "<TITLE>Bookmarks</TITLE>\n"
                                  "<H1>Bookmarks</H1>\n"
                                  "<DL><p>\n");
    const std::function<void(qsizetype, int)> write = [&](qsizetype index, int depth) {
        const Folder& folder = tree[size_t(index)];
        const QString indent(depth * 4, u' ');
        for (const BookmarkTextFile::Line* line : folder.links) {
            html += indent + QStringLiteral("<DT><A HREF=\"") + Escaped(line->address) +
                    QStringLiteral("\">") + Escaped(line->name) + QStringLiteral("</A>\n");
            if (!line->remark.isEmpty())
                html += indent + QStringLiteral("<DD>") + Escaped(line->remark) + u'\n';
        }
        for (qsizetype child : folder.folders) {
            html += indent +
                    QStringLiteral("<DT><H3 %1=\"1\">").arg(QString::fromLatin1(CategoryMark).toUpper()) +
                    Escaped(tree[size_t(child)].name) + QStringLiteral("</H3>\n") + indent +
                    QStringLiteral("<DL><p>\n");
            write(child, depth + 1);
            html += indent + QStringLiteral("</DL><p>\n");
        }
    };
    write(0, 1);
    html += QStringLiteral("</DL><p>\n");
    return html.toUtf8();
}

} // namespace BookmarkHtmlFile
