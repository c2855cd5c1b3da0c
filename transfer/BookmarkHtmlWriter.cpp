#include "BookmarkHtmlWriter.h"

#include "BookmarkHtmlFile.h"

#include <optional>

namespace {

// On the folders qavex writes; browsers keep attributes they do not know or drop them.
constexpr const char* CategoryMark = "qavex_category";
// What is gathered before it goes to the output.
constexpr qsizetype PartChars = 512 * 1024;

QString Escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

QString Indent(int depth)
{
    return QString(depth * 4, u' ');
}

} // namespace

BookmarkHtmlWriter::BookmarkHtmlWriter(const QStringList& categories, Output output)
    : m_output(std::move(output))
{
    struct Folder {
        QString name;
        std::optional<QString> category;
        std::vector<qsizetype> folders;
    };
    std::vector<Folder> tree(1);
    // A folder by its parent and its own name: keyed by the whole path, a deep category would cost
    // the square of its depth.
    QHash<std::pair<qsizetype, QString>, qsizetype> byParent;
    for (const QString& category : categories) {
        QStringList parts = category.split(u'/');
        if (parts.size() > BookmarkHtmlFile::DeepestFolder) {
            const QString rest = parts.mid(BookmarkHtmlFile::DeepestFolder - 1).join(u'/');
            parts.resize(BookmarkHtmlFile::DeepestFolder - 1);
            parts.append(rest);
            ++m_flattened;
        }
        qsizetype at = 0;
        for (QString& part : parts) {
            auto found = byParent.constFind({at, part});
            if (found == byParent.cend()) {
                tree.push_back({part, std::nullopt, {}});
                tree[size_t(at)].folders.push_back(qsizetype(tree.size()) - 1);
                found = byParent.insert({at, std::move(part)}, qsizetype(tree.size()) - 1);
            }
            at = *found;
        }
        // Flattening keeps the rest of the path whole, so no two categories share a folder.
        tree[size_t(at)].category = category;
    }
    // Laid out depth first without recursion; folders nest no deeper than DeepestFolder anyway.
    struct Visit {
        qsizetype folder;
        size_t child;
        int depth;
    };
    std::vector<Visit> path{{0, 0, 1}};
    while (!path.empty()) {
        Visit& visit = path.back();
        const Folder& folder = tree[size_t(visit.folder)];
        if (visit.child == 0 && folder.category) {
            m_linksAt.insert(*folder.category, qsizetype(m_steps.size()));
            m_steps.push_back({Step::Links, {}, visit.depth});
        }
        if (visit.child == folder.folders.size()) {
            if (visit.folder != 0)
                m_steps.push_back({Step::Close, {}, visit.depth - 1});
            path.pop_back();
            continue;
        }
        const qsizetype child = folder.folders[visit.child++];
        m_steps.push_back({Step::Open, tree[size_t(child)].name, visit.depth});
        path.push_back({child, 0, visit.depth + 1});
    }
    m_pending = QStringLiteral("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
                               "<!-- This is an automatically generated file.\n"
                               "     It will be read and overwritten.\n"
                               "     DO NOT EDIT! -->\n"
                               "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
                               "<TITLE>Bookmarks</TITLE>\n"
                               "<H1>Bookmarks</H1>\n"
                               "<DL><p>\n");
}

bool BookmarkHtmlWriter::Add(const BookmarkTextFile::Line& line)
{
    const qsizetype at = FolderOrderOf(line.category);
    // Its folder is behind when a later one was begun already.
    if (at < 0 || at + 1 < m_next) {
        ++m_misplaced;
        return true;
    }
    if (at >= m_next) {
        if (!WriteStepsUpTo(at))
            return false;
        m_next = at + 1;
    }
    const QString indent = Indent(m_steps[size_t(at)].depth);
    m_pending += indent + QStringLiteral("<DT><A HREF=\"") + Escaped(line.address) + QStringLiteral("\">") +
                 Escaped(line.name) + QStringLiteral("</A>\n");
    if (!line.remark.isEmpty())
        m_pending += indent + QStringLiteral("<DD>") + Escaped(line.remark) + u'\n';
    return Flush(false);
}

bool BookmarkHtmlWriter::Finish()
{
    if (!WriteStepsUpTo(qsizetype(m_steps.size())))
        return false;
    m_next = qsizetype(m_steps.size());
    m_pending += QStringLiteral("</DL><p>\n");
    return Flush(true);
}

bool BookmarkHtmlWriter::WriteStepsUpTo(qsizetype end)
{
    for (; m_next < end; ++m_next) {
        const Step& step = m_steps[size_t(m_next)];
        const QString indent = Indent(step.depth);
        if (step.kind == Step::Open)
            m_pending +=
                indent +
                QStringLiteral("<DT><H3 %1=\"1\">").arg(QString::fromLatin1(CategoryMark).toUpper()) +
                Escaped(step.name) + QStringLiteral("</H3>\n") + indent + QStringLiteral("<DL><p>\n");
        else if (step.kind == Step::Close)
            m_pending += indent + QStringLiteral("</DL><p>\n");
        if (!Flush(false))
            return false;
    }
    return true;
}

bool BookmarkHtmlWriter::Flush(bool always)
{
    if (!always && m_pending.size() < PartChars)
        return true;
    const bool written = m_output(m_pending.toUtf8());
    // Its room is kept for the next part.
    m_pending.resize(0);
    return written;
}
