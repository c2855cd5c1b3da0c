/*
 * Turns bookmark markup into lines through a chain of callbacks. Next() feeds parts of the device
 * to libxml2 until a link is ready; during each feed the parser calls Opened(), Text() and
 * Closed(), which track the open folders and collect one link, heading or remark at a time. A
 * finished link waits in m_lastLink, as a description may follow, and Flush() moves it to the
 * queue Next() takes from. Callers read until Next() gives false, then ask Failed() whether the
 * end was a real one.
 */
#include "BookmarkHtmlReader.h"

#include "BookmarkHtmlFile.h"
#include "LegacyText.h"

#include <QIODevice>
#include <QRegularExpression>

#include <libxml/HTMLparser.h>

#include <cstring>

namespace {

// Bytes read from the device at a time. Even if decoding to UTF-8 makes a part several times
// longer, its size still fits the int htmlParseChunk takes.
constexpr qint64 PartSize = 1 << 20;

// The browsers' own top folders hold everything; their names say nothing about a bookmark.
const QStringList TopFolderNames = {
    QStringLiteral("Bookmarks bar"),   QStringLiteral("Bookmarks Toolbar"),
    QStringLiteral("Bookmarks Menu"),  QStringLiteral("Other bookmarks"),
    QStringLiteral("Other Bookmarks"), QStringLiteral("Mobile bookmarks"),
    QStringLiteral("书签栏"),          QStringLiteral("书签工具栏"),
    QStringLiteral("书签菜单"),        QStringLiteral("其他书签"),
    QStringLiteral("移动设备书签"),    QStringLiteral("收藏夹栏"),
    QStringLiteral("其他收藏夹"),
};

bool Is(const char* name, const char* wanted)
{
    return std::strcmp(name, wanted) == 0;
}

// Null means the attribute is absent. One without a value gives "", so callers can use the pointer
// itself as a yes or no.
const char* Attribute(const unsigned char** attributes, const char* wanted, bool* present = nullptr)
{
    for (int i = 0; attributes && attributes[i]; i += 2) {
        if (Is(reinterpret_cast<const char*>(attributes[i]), wanted)) {
            if (present)
                *present = true;
            return attributes[i + 1] ? reinterpret_cast<const char*>(attributes[i + 1]) : "";
        }
    }
    return nullptr;
}

QString DeclaredCharset(const QByteArray& bytes)
{
    static const QRegularExpression charset(QStringLiteral("charset\\s*=\\s*[\"']?([A-Za-z0-9_.:\\-]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    // Read as Latin-1, every byte becomes one character, so the ASCII declaration is found before
    // the encoding is known. Only the first 4096 bytes count.
    const QRegularExpressionMatch match = charset.match(QString::fromLatin1(bytes.left(4096)));
    return match.hasMatch() ? match.captured(1) : QString();
}

BookmarkHtmlReader* ReaderOf(void* context)
{
    // NewParser() passes no user data, so libxml2 hands the callbacks its own parser context; the
    // reader is found through _private, which the constructor sets before the first part is fed.
    return static_cast<BookmarkHtmlReader*>(static_cast<htmlParserCtxtPtr>(context)->_private);
}

void Started(void* context, const xmlChar* name, const xmlChar** attributes)
{
    ReaderOf(context)->Opened(reinterpret_cast<const char*>(name), attributes);
}

void Ended(void* context, const xmlChar* name)
{
    ReaderOf(context)->Closed(reinterpret_cast<const char*>(name));
}

void Characters(void* context, const xmlChar* text, int length)
{
    ReaderOf(context)->Text(reinterpret_cast<const char*>(text), length);
}

htmlParserCtxtPtr NewParser()
{
    static xmlSAXHandler handler = [] {
        // Handlers left null are not called, and none of those set builds nodes, so memory does
        // not grow with a document tree.
        xmlSAXHandler made{};
        made.startElement = Started;
        made.endElement = Ended;
        made.characters = Characters;
        made.cdataBlock = Characters;
        return made;
    }();
    // The text arrives as UTF-8 whatever the file declares: it was decoded before.
    htmlParserCtxtPtr parser =
        htmlCreatePushParserCtxt(&handler, nullptr, nullptr, 0, nullptr, XML_CHAR_ENCODING_UTF8);
    // IGNORE_ENC keeps a charset declared in the markup from being applied to text that is already
    // UTF-8.
    if (parser)
        htmlCtxtUseOptions(parser, HTML_PARSE_IGNORE_ENC | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                                       HTML_PARSE_NONET | HTML_PARSE_RECOVER);
    return parser;
}

} // namespace

BookmarkHtmlReader::BookmarkHtmlReader(QIODevice& device)
    : m_device(device), m_parser(NewParser(), [](_xmlParserCtxt* parser) {
          if (parser) {
              // htmlFreeParserCtxt does not free a document the context holds, so that goes first.
              if (parser->myDoc)
                  xmlFreeDoc(parser->myDoc);
              htmlFreeParserCtxt(parser);
          }
      })
{
    // Without a parser Next() gives false at once, and Failed() tells this from an empty file.
    if (m_parser)
        m_parser->_private = this;
    else
        m_failed = true;
}

BookmarkHtmlReader::~BookmarkHtmlReader() = default;

qint64 BookmarkHtmlReader::Done() const
{
    // Counts bytes read, not links handed out, so it moves on in steps of up to PartSize;
    // sequential devices have no position and report 0.
    return m_device.isSequential() ? 0 : m_device.pos();
}

qint64 BookmarkHtmlReader::Total() const
{
    return m_device.isSequential() ? 0 : m_device.size();
}

bool BookmarkHtmlReader::Next(BookmarkTextFile::Line& line)
{
    // A part may hold no finished link, so parts are fed until one is ready. The part that ends
    // the file still returns true, which lets the links it releases go out first.
    while (m_ready.empty()) {
        if (!FeedPart())
            return false;
    }
    line = std::move(m_ready.front());
    m_ready.pop_front();
    return true;
}

bool BookmarkHtmlReader::FeedPart()
{
    if (m_atEnd || !m_parser)
        return false;
    QByteArray bytes(PartSize, Qt::Uninitialized);
    const qint64 read = m_device.read(bytes.data(), PartSize);
    bytes.resize(std::max<qint64>(read, 0));
    // A read error also ends the input below: links read so far are still handed out.
    if (read < 0)
        m_failed = true;
    // Judged once only, as a decoder carries its state from part to part and cannot be changed
    // midway.
    if (!m_judged && read > 0) {
        m_judged = true;
        const QString declared = DeclaredCharset(bytes);
        QStringDecoder utf8(QStringDecoder::Utf8);
        (void)utf8(bytes);
        if (!declared.isEmpty() && declared.compare(QStringLiteral("utf-8"), Qt::CaseInsensitive) != 0 &&
            QStringDecoder(declared.toLatin1().constData()).isValid())
            m_decoder.emplace(declared.toLatin1().constData());
        // Files without a declaration from Chinese systems are in their code page.
        else if (utf8.hasError())
            m_decoder.emplace(LegacyTextEncoding(bytes).constData());
    }
    // The decoder keeps the bytes of a character cut at a part's end and completes it with the
    // next part.
    if (m_decoder)
        bytes = QString((*m_decoder)(bytes)).toUtf8();
    // The end shows only when a read gives nothing: a file of 1.5 MiB is fed as 1 MiB, 0.5 MiB and
    // an empty last part that tells the parser to finish.
    m_atEnd = read <= 0;
    // Where the parser stopped looking for a tag's end is forgotten: resumed there, libxml2 2.9
    // loses whether it is inside a quoted value and then waits for the end of the file (holding
    // all of it) before it hands out another link.
    m_parser->checkIndex = 0;
    htmlParseChunk(m_parser.get(), bytes.constData(), int(bytes.size()), m_atEnd ? 1 : 0);
    if (m_atEnd) {
        // In a cut file a link may still be open. It must be finished first, which puts it into
        // m_lastLink, for Flush() to release it.
        FinishCollecting();
        Flush();
    }
    return true;
}

void BookmarkHtmlReader::Flush()
{
    if (m_lastLink) {
        m_ready.push_back(std::move(*m_lastLink));
        m_lastLink.reset();
    }
}

void BookmarkHtmlReader::FinishCollecting()
{
    // Calling this with nothing being collected is harmless; it only clears the state.
    const Collecting was = m_collecting;
    m_collecting = Collecting::Nothing;
    m_depthInside = 0;
    switch (was) {
    case Collecting::Link: {
        const QString address = m_href.trimmed();
        // Opened() has released the link before this one, so a rejected link leaves m_lastLink
        // empty and a description after it is dropped, not given to the wrong link.
        if (!BookmarkHtmlFile::IsPageAddress(address)) {
            ++m_notPages;
            break;
        }
        Flush();
        m_lastLink =
            BookmarkTextFile::Line{m_text.simplified(), address, BookmarkHtmlFile::CategoryOf(m_folders), {}};
        break;
    }
    case Collecting::Heading: {
        // A category qavex wrote keeps its spaces as stored; a browser's folder name is tidied.
        const QString name = m_markedCategory ? m_text : m_text.simplified();
        // A folder qavex wrote is a category, whatever its name: "其他书签" of ours stays itself.
        const bool top =
            m_topFolder || (m_folders.isEmpty() && TopFolderNames.contains(name) && !m_markedCategory);
        // Takes effect at the next <DL>. Inside "父", a heading "子" makes the list's folders "父",
        // "子"; a top folder adds no level.
        m_pendingFolder = top ? m_folders : m_folders + QStringList{name};
        break;
    }
    case Collecting::Remark:
        // trimmed() keeps line breaks inside a remark, which simplified() would turn into spaces.
        if (m_lastLink)
            m_lastLink->remark = m_text.trimmed();
        Flush();
        break;
    case Collecting::Nothing:
        break;
    }
    m_text.clear();
}

void BookmarkHtmlReader::Opened(const char* element, const unsigned char** attributes)
{
    // A link inside a heading is not structure: it counts as an inner element, so the heading goes
    // on and the link is not collected.
    const bool structure = Is(element, "dl") || Is(element, "dt") || Is(element, "dd") || Is(element, "h3") ||
                           (Is(element, "a") && m_collecting != Collecting::Heading);
    if (m_collecting != Collecting::Nothing) {
        // Inside what is read (<b> in a link); a list or a heading ends it, as in broken markup.
        if (!structure) {
            ++m_depthInside;
            return;
        }
        FinishCollecting();
    }
    if (Is(element, "dl")) {
        Flush();
        // The outer folders are saved for the matching </DL>. A list without a heading before it
        // stays in the current folder.
        m_lists.append(m_folders);
        m_folders = m_pendingFolder.value_or(m_folders);
        m_pendingFolder.reset();
    } else if (Is(element, "h3")) {
        Flush();
        m_collecting = Collecting::Heading;
        m_topFolder = Attribute(attributes, "personal_toolbar_folder") ||
                      Attribute(attributes, "unfiled_bookmarks_folder");
        m_markedCategory = Attribute(attributes, "qavex_category");
    } else if (Is(element, "a")) {
        Flush();
        m_collecting = Collecting::Link;
        const char* href = Attribute(attributes, "href");
        m_href = href ? QString::fromUtf8(href) : QString();
    } else if (Is(element, "dd")) {
        // A description after a heading, or a second one after the same link, finds no waiting
        // link and is ignored.
        if (m_lastLink)
            m_collecting = Collecting::Remark;
    } else {
        // Any other element, such as the next <DT>, shows that no description follows the waiting
        // link.
        Flush();
    }
}

void BookmarkHtmlReader::Closed(const char* element)
{
    // The end of an inner element only lowers the depth; the end of a list closes what is being
    // collected at any depth.
    if (m_collecting != Collecting::Nothing && m_depthInside > 0 && !Is(element, "dl")) {
        --m_depthInside;
        return;
    }
    const bool ends = (m_collecting == Collecting::Link && Is(element, "a")) ||
                      (m_collecting == Collecting::Heading && Is(element, "h3")) ||
                      (m_collecting == Collecting::Remark && Is(element, "dd")) || Is(element, "dl");
    // Must come before the folders are restored, as a link takes its category from m_folders.
    if (ends)
        FinishCollecting();
    if (Is(element, "dl")) {
        Flush();
        // A surplus </DL> finds nothing saved and leaves the folders as they are.
        if (!m_lists.isEmpty())
            m_folders = m_lists.takeLast();
        // A heading that got no list of its own must not name a later one.
        m_pendingFolder.reset();
    }
}

void BookmarkHtmlReader::Text(const char* text, int length)
{
    // A heading's own text only: in broken markup it may hold more.
    if (m_collecting == Collecting::Nothing || (m_collecting == Collecting::Heading && m_depthInside > 0))
        return;
    // Appended, as the parser may deliver one text in several pieces. Text of elements inside a
    // link or remark is included.
    m_text += QString::fromUtf8(text, length);
}
