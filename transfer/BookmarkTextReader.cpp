/*
 * Reads "|" text from a device in parts that end at a line break, decodes each part and gives its
 * usable lines one by one. Next takes lines from m_text and calls ReadPart once that is used up;
 * Check splits and judges each line, and those it turns down are passed over, counted unless
 * blank.
 */
#include "BookmarkTextReader.h"

#include "BookmarkHtmlFile.h"
#include "LegacyText.h"
#include "TransferTexts.h"

#include <QIODevice>

namespace {

// Large enough that the encoding is judged on plenty of text and a read costs little per line.
constexpr qint64 PartSize = 1 << 20;

} // namespace

BookmarkTextReader::BookmarkTextReader(QIODevice& device) : m_device(device) {}

qint64 BookmarkTextReader::Done() const
{
    return m_device.isSequential() ? 0 : m_device.pos();
}

qint64 BookmarkTextReader::Total() const
{
    // A sequential device's size is only what is waiting to be read, so 0 is given instead.
    return m_device.isSequential() ? 0 : m_device.size();
}

bool BookmarkTextReader::ReadPart()
{
    if (m_atEnd)
        return false;
    QByteArray bytes = std::move(m_carried);
    m_carried.clear();
    qsizetype lineEnd = -1;
    // Parts end after a line break: neither UTF-8 nor GBK uses its byte inside a character.
    while (lineEnd < 0) {
        const qsizetype had = bytes.size();
        bytes.resize(had + PartSize);
        const qint64 read = m_device.read(bytes.data() + had, PartSize);
        bytes.resize(had + std::max<qint64>(read, 0));
        if (read < 0)
            m_failed = true;
        // At the end or on an error, the bytes left become the last part, with or without a line
        // break.
        if (read <= 0) {
            m_atEnd = true;
            lineEnd = bytes.size();
            break;
        }
        lineEnd = bytes.lastIndexOf('\n', bytes.size() - 1) + 1;
        if (lineEnd == 0)
            lineEnd = -1;
    }
    m_carried = bytes.mid(lineEnd);
    bytes.truncate(lineEnd);
    // Made once and kept: later parts are decoded as the first was judged.
    if (!m_decoder)
        m_decoder.emplace(LegacyTextEncoding(bytes).constData());
    m_text = (*m_decoder)(bytes);
    m_at = 0;
    return !m_text.isEmpty() || !m_atEnd;
}

bool BookmarkTextReader::Next(BookmarkTextFile::Line& line)
{
    for (;;) {
        if (m_at >= m_text.size() && !ReadPart())
            return false;
        if (m_at >= m_text.size())
            continue;
        qsizetype end = m_text.indexOf(u'\n', m_at);
        if (end < 0)
            end = m_text.size();
        const QStringView text = QStringView(m_text).sliced(m_at, end - m_at);
        // Past the break; for a last line without one this is size + 1, hence the >= tests above.
        m_at = end + 1;
        // Blank lines are numbered too, matching the file.
        ++m_number;
        if (Check(text, line))
            return true;
    }
}

bool BookmarkTextReader::Check(QStringView text, BookmarkTextFile::Line& line)
{
    if (text.endsWith(u'\r'))
        text.chop(1);
    if (text.trimmed().isEmpty())
        return false;
    // Fields after the fourth are ignored.
    QStringView fields[4];
    int count = 0;
    for (qsizetype from = 0; count < 4; ++count) {
        const qsizetype bar = text.indexOf(u'|', from);
        fields[count] = text.sliced(from, (bar < 0 ? text.size() : bar) - from);
        if (bar < 0) {
            // The break skips the loop's own increment: "a|b|c" ends with 3, and the remark stays
            // empty.
            ++count;
            break;
        }
        from = bar + 1;
    }
    // Set even when the line is then turned down; spaces around fields are kept, as trimming
    // serves the checks alone.
    line = {fields[0].toString(), fields[1].toString(), fields[2].toString(), fields[3].toString()};
    const QString why = count < 3                       ? TransferTexts::LineTooShort
                        : fields[0].trimmed().isEmpty() ? TransferTexts::LineWithoutName
                        : fields[1].trimmed().isEmpty() ? TransferTexts::LineWithoutAddress
                        : fields[2].trimmed().isEmpty() ? TransferTexts::LineWithoutCategory
                                                        : QString();
    if (!why.isEmpty()) {
        m_skipped.append({m_number, why});
        return false;
    }
    if (!BookmarkHtmlFile::IsPageAddress(fields[1].trimmed())) {
        ++m_notPages;
        return false;
    }
    return true;
}
