/*
 * Turns messages into length-prefixed frames and back, and checks that a payload is a JSON object.
 * A caller puts each chunk it reads into Reader::Feed, then calls Next until it gives nullopt. The
 * two share m_buffer, m_start (how far it has been consumed) and m_skipping, so a chunk may split
 * or join frames anywhere.
 */
#include "NativeFrames.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringDecoder>

#include <cstring>

namespace NativeFrames {

std::string Framed(std::string_view message)
{
    const auto length = std::uint32_t(message.size());
    std::string framed(sizeof length, '\0');
    std::memcpy(framed.data(), &length, sizeof length);
    framed.append(message);
    return framed;
}

void Reader::Feed(std::string_view bytes)
{
    if (m_skipping > 0) {
        const std::size_t passed = std::size_t(std::min<std::uint64_t>(m_skipping, bytes.size()));
        m_skipping -= passed;
        bytes.remove_prefix(passed);
    }
    // What was taken already is dropped before more is kept, so the buffer holds one frame at most
    // beside what came with it.
    if (m_start > 0) {
        m_buffer.erase(0, m_start);
        m_start = 0;
    }
    m_buffer.append(bytes);
}

std::optional<Reader::Frame> Reader::Next()
{
    std::uint32_t length = 0;
    if (m_skipping > 0 || m_buffer.size() - m_start < sizeof length)
        return std::nullopt;
    std::memcpy(&length, m_buffer.data() + m_start, sizeof length);
    if (length == 0) {
        m_start += sizeof length;
        return Frame{Problem::Empty, {}};
    }
    if (length > LargestMessage) {
        m_start += sizeof length;
        const std::size_t here = m_buffer.size() - m_start;
        const std::size_t passed = std::size_t(std::min<std::uint64_t>(length, here));
        m_start += passed;
        // The problem is reported at once, and Feed discards the rest as it comes. With a length
        // of 3,000,000 and 65,532 bytes after the prefix, 2,934,468 are left to skip.
        m_skipping = length - passed;
        return Frame{Problem::TooLong, {}};
    }
    // m_start has not moved yet, so the same prefix is read again once more bytes are there.
    if (m_buffer.size() - m_start - sizeof length < length)
        return std::nullopt;
    Frame frame{Problem::None, m_buffer.substr(m_start + sizeof length, length)};
    m_start += sizeof length + length;
    if (m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
    }
    return frame;
}

bool IsJsonObject(std::string_view message)
{
    const QByteArray bytes = QByteArray::fromRawData(message.data(), qsizetype(message.size()));
    // Stateless makes a sequence cut off at the end an error. decode is lazy: the conversion to
    // QString runs it, so hasError must come after.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)QString(utf8.decode(bytes));
    if (utf8.hasError())
        return false;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    return error.error == QJsonParseError::NoError && document.isObject();
}

} // namespace NativeFrames
