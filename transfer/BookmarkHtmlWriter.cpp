#include "BookmarkHtmlWriter.h"

#include "BookmarkHtmlFile.h"

#include <QStringEncoder>

#include <cstring>
#include <optional>

namespace {

// On the folders qavex writes; browsers keep attributes they do not know or drop them.
constexpr const char* CategoryMark = "qavex_category";
// What is gathered before it goes to the output.
constexpr qsizetype PartBytes = 512 * 1024;

const char* EntityOf(char c)
{
    switch (c) {
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '&':
        return "&amp;";
    case '"':
        return "&quot;";
    default:
        return nullptr;
    }
}

// The text as UTF-8 with what HTML reads as markup written as entities, through Qt's encoder.
void AppendEscapedByQt(QByteArray& out, QStringView text)
{
    static thread_local QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    const qsizetype start = out.size();
    out.resize(start + encoder.requiredSpace(text.size()));
    char* const end = encoder.appendToBuffer(out.data() + start, text);
    out.resize(end - out.constData());
    qsizetype at = start;
    while (at < out.size() && !EntityOf(out[at]))
        ++at;
    if (at == out.size())
        return;
    const QByteArray rest = out.mid(at);
    out.resize(at);
    for (const char c : rest) {
        if (const char* entity = EntityOf(c))
            out.append(entity);
        else
            out.append(c);
    }
}

// The same, encoded here in one pass for a text without surrogates (nearly every one): ten million
// links spend a fifth of their export in the encoder's call and a second look for markup.
void AppendEscaped(QByteArray& out, QStringView text)
{
    const qsizetype start = out.size();
    // Three bytes a character at most, six for an entity ("&quot;").
    out.resize(start + text.size() * 6);
    char* at = out.data() + start;
    for (const QChar character : text) {
        const char16_t c = character.unicode();
        if (c < 0x80) {
            if (const char* entity = EntityOf(char(c))) {
                const size_t length = std::strlen(entity);
                std::memcpy(at, entity, length);
                at += length;
            } else {
                *at++ = char(c);
            }
        } else if (c < 0x800) {
            *at++ = char(0xC0 | (c >> 6));
            *at++ = char(0x80 | (c & 0x3F));
        } else if (!QChar::isSurrogate(c)) {
            *at++ = char(0xE0 | (c >> 12));
            *at++ = char(0x80 | ((c >> 6) & 0x3F));
            *at++ = char(0x80 | (c & 0x3F));
        } else {
            // Pairs and lone halves as the "|" text writes them.
            out.resize(start);
            AppendEscapedByQt(out, text);
            return;
        }
    }
    out.resize(at - out.constData());
}

QByteArray Escaped(const QString& text)
{
    QByteArray out;
    AppendEscaped(out, text);
    return out;
}

QByteArray Indent(int depth)
{
    return QByteArray(depth * 4, ' ');
}

} // namespace

BookmarkHtmlWriter::BookmarkHtmlWriter(const QStringList& categories, Output output,
                                       const QString& spillDirectory, qsizetype budget)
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
    m_links.emplace(qsizetype(m_steps.size()), spillDirectory, budget);
    m_pending = QByteArrayLiteral("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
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
    const QStringView fields[] = {line.name, line.address, line.category, line.remark};
    return Add(fields);
}

bool BookmarkHtmlWriter::Add(const QStringView* fields)
{
    const QStringView name = fields[0], address = fields[1], category = fields[2], remark = fields[3];
    // Looked up without a copy of the category.
    const qsizetype at = m_linksAt.value(QString::fromRawData(category.data(), category.size()), -1);
    if (at < 0) {
        ++m_misplaced;
        return true;
    }
    const qsizetype indent = m_steps[size_t(at)].depth * 4;
    m_link.resize(0);
    m_link.append(indent, ' ');
    m_link.append(QByteArrayView("<DT><A HREF=\""));
    AppendEscaped(m_link, address);
    m_link.append(QByteArrayView("\">"));
    AppendEscaped(m_link, name);
    m_link.append(QByteArrayView("</A>\n"));
    if (!remark.isEmpty()) {
        m_link.append(indent, ' ');
        m_link.append(QByteArrayView("<DD>"));
        AppendEscaped(m_link, remark);
        m_link.append('\n');
    }
    return m_links->Add(at, m_link);
}

bool BookmarkHtmlWriter::Finish()
{
    const auto output = [this](const QByteArray& part) { return Flush(true) && m_output(part); };
    for (size_t at = 0; at < m_steps.size(); ++at) {
        const Step& step = m_steps[at];
        const QByteArray indent = Indent(step.depth);
        if (step.kind == Step::Open)
            m_pending += indent + "<DT><H3 " + QByteArray(CategoryMark).toUpper() + "=\"1\">" +
                         Escaped(step.name) + "</H3>\n" + indent + "<DL><p>\n";
        else if (step.kind == Step::Close)
            m_pending += indent + "</DL><p>\n";
        else if (!m_links->WriteOut(qsizetype(at), output))
            return false;
        if (!Flush(false))
            return false;
    }
    m_pending += "</DL><p>\n";
    return Flush(true);
}

bool BookmarkHtmlWriter::Flush(bool always)
{
    if (m_pending.isEmpty() || (!always && m_pending.size() < PartBytes))
        return true;
    const bool written = m_output(m_pending);
    // Its room is kept for the next part.
    m_pending.resize(0);
    return written;
}
