#pragma once

#include "BookmarkLineSource.h"

#include <QStringDecoder>
#include <QStringList>

#include <deque>
#include <memory>
#include <optional>

class QIODevice;
struct _xmlParserCtxt;

// Bookmark HTML read a part at a time by libxml2's HTML push parser: links are handed out as the
// markup is parsed, never a tree of the whole file. Folders become categories ("父/子"); a <DD>
// after a link is its remark; broken or cut markup gives what is readable. The charset is the one
// the file declares, else UTF-8, else the Chinese encodings' guess, judged on the first part.
class BookmarkHtmlReader : public BookmarkLineSource {
public:
    // The device stays the caller's and must outlive the reader.
    explicit BookmarkHtmlReader(QIODevice& device);
    ~BookmarkHtmlReader() override;
    BookmarkHtmlReader(const BookmarkHtmlReader&) = delete;
    BookmarkHtmlReader& operator=(const BookmarkHtmlReader&) = delete;

    bool Next(BookmarkTextFile::Line& line) override;
    qint64 Done() const override;
    qint64 Total() const override;
    bool Failed() const override { return m_failed; }

    // What the parser meets, in order (called from libxml2; names in lower case, attributes as
    // name, value, …, null).
    void Opened(const char* element, const unsigned char** attributes);
    void Closed(const char* element);
    void Text(const char* text, int length);

private:
    // Feeds the next part to the parser; false at the end of the file.
    bool FeedPart();
    // The link waiting for a <DD> goes out as it is.
    void Flush();
    // The link, heading or remark being read ends here.
    void FinishCollecting();

    QIODevice& m_device;
    std::unique_ptr<_xmlParserCtxt, void (*)(_xmlParserCtxt*)> m_parser;
    std::optional<QStringDecoder> m_decoder; // none: the file is UTF-8 and goes as it is
    bool m_atEnd = false;
    bool m_judged = false; // the encoding was judged on the first part
    bool m_failed = false;
    std::deque<BookmarkTextFile::Line> m_ready;

    // Where the parser is.
    QList<QStringList> m_lists; // the folders of each open <DL>
    QStringList m_folders;      // the folders the next link is in
    std::optional<QStringList> m_pendingFolder;
    enum class Collecting { Nothing, Link, Heading, Remark } m_collecting = Collecting::Nothing;
    int m_depthInside = 0; // elements opened inside the one collected
    QString m_text;
    QString m_href;
    bool m_topFolder = false;      // the heading is a browser's own top folder by its attributes
    bool m_markedCategory = false; // the heading is a folder qavex wrote
    std::optional<BookmarkTextFile::Line> m_lastLink; // may still get a remark
};
