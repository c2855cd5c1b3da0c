#pragma once

#include "BookmarkTextFile.h"

#include <QList>

// Bookmarks as a file gives them, one at a time, so that a file of a million is never held whole.
class BookmarkLineSource {
public:
    virtual ~BookmarkLineSource() = default;
    // The next bookmark; false at the end (or when reading failed: see Failed).
    virtual bool Next(BookmarkTextFile::Line& line) = 0;
    // How far it is, in a unit of its own (bytes of a file, lines of a list), for progress.
    virtual qint64 Done() const = 0;
    virtual qint64 Total() const = 0;
    // How far the lines given so far reach, in Done's unit (a source that reads ahead is further).
    virtual qint64 Given() const { return Done(); }
    // The file could not be read to its end.
    virtual bool Failed() const { return false; }
    // The one waiting for the next line gave up (取消 while the file was still being read).
    virtual bool Stopped() const { return false; }
    // The site (SiteOfAddress) of the line Next gave last, when the source worked it out beside the
    // window; empty when it did not and the writer is to.
    virtual QString SiteOfLast() const { return {}; }

    // What was left out so far: addresses of no page, lines without what "添加" asks for.
    int NotPages() const { return m_notPages; }
    const QList<BookmarkTextFile::Skipped>& Skipped() const { return m_skipped; }

protected:
    int m_notPages = 0;
    QList<BookmarkTextFile::Skipped> m_skipped;
};

// Lines read before, as a source.
class BookmarkListSource : public BookmarkLineSource {
public:
    explicit BookmarkListSource(const QList<BookmarkTextFile::Line>& lines, int notPages = 0,
                                const QList<BookmarkTextFile::Skipped>& skipped = {})
        : m_lines(lines)
    {
        m_notPages = notPages;
        m_skipped = skipped;
    }
    bool Next(BookmarkTextFile::Line& line) override
    {
        if (m_next >= m_lines.size())
            return false;
        line = m_lines[m_next++];
        return true;
    }
    qint64 Done() const override { return m_next; }
    qint64 Total() const override { return m_lines.size(); }

private:
    const QList<BookmarkTextFile::Line>& m_lines;
    qsizetype m_next = 0;
};
