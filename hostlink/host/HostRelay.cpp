/*
 * Relays frames between two descriptors and a Unix socket in a single poll loop. Run feeds what it
 * reads to one Reader per direction and hands each finished frame to FromBrowser or FromQavex,
 * which forward it through Write or answer through Refuse. m_qavex is -1 while there is no
 * connection; Connect is tried at the start and again for a valid message that finds none. Both
 * handlers return false only when m_out cannot be written, which ends Run with 1.
 */
#include "HostRelay.h"

#include "HostLinkTexts.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr std::size_t ReadSize = 64 * 1024;

void Say(const QString& words)
{
    std::fprintf(stderr, "qavex-browser-host: %s\n", words.toUtf8().constData());
}

} // namespace

HostRelay::HostRelay(int in, int out, QString socketPath)
    : m_in(in), m_out(out), m_socketPath(std::move(socketPath))
{
}

HostRelay::~HostRelay()
{
    Disconnect();
}

void HostRelay::Connect()
{
    const QByteArray path = m_socketPath.toLocal8Bit();
    sockaddr_un address{};
    // The path needs a zero byte after it, which the cleared address supplies: with the 108 bytes
    // Linux gives sun_path, 107 fit. For a longer path m_qavex stays -1, as after a failed
    // connect.
    if (size_t(path.size()) >= sizeof address.sun_path)
        return;
    address.sun_family = AF_UNIX;
    std::copy(path.begin(), path.end(), address.sun_path);
    m_qavex = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_qavex >= 0 && ::connect(m_qavex, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        Disconnect();
}

void HostRelay::Disconnect()
{
    if (m_qavex >= 0)
        ::close(m_qavex);
    m_qavex = -1;
    // A half-received answer must not be joined to the first bytes of the next connection.
    m_fromQavex = {};
}

int HostRelay::Run()
{
    Connect();
    std::string buffer(ReadSize, '\0');
    for (;;) {
        pollfd watched[2] = {{m_in, POLLIN, 0}, {m_qavex, POLLIN, 0}};
        if (::poll(watched, m_qavex >= 0 ? 2 : 1, -1) < 0) {
            if (errno == EINTR)
                continue;
            return 1;
        }
        // Any event counts: poll also reports a hang-up or an error unasked, and the read then
        // brings it out.
        if (m_qavex >= 0 && watched[1].revents != 0) {
            const ssize_t got = ::read(m_qavex, buffer.data(), buffer.size());
            if (got <= 0) {
                Say(HostLinkTexts::QavexGone);
                return 0;
            }
            m_fromQavex.Feed({buffer.data(), size_t(got)});
            // Drained completely, because poll sees only the descriptor and would not wake for a
            // frame left in the Reader.
            while (const auto frame = m_fromQavex.Next())
                if (!FromQavex(*frame))
                    return 1;
        }
        if (watched[0].revents != 0) {
            const ssize_t got = ::read(m_in, buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                if (m_fromBrowser.InFrame()) {
                    Say(HostLinkTexts::CutShort);
                    return 1;
                }
                return 0;
            }
            m_fromBrowser.Feed({buffer.data(), size_t(got)});
            while (const auto frame = m_fromBrowser.Next())
                if (!FromBrowser(*frame))
                    return 1;
        }
    }
}

bool HostRelay::FromBrowser(const NativeFrames::Reader::Frame& frame)
{
    using Problem = NativeFrames::Reader::Problem;
    if (frame.problem == Problem::Empty)
        return Refuse(HostLinkTexts::EmptyMessage);
    if (frame.problem == Problem::TooLong)
        return Refuse(HostLinkTexts::MessageTooLong);
    if (!NativeFrames::IsJsonObject(frame.message))
        return Refuse(HostLinkTexts::NotJson);
    // qavex may have started since the last message.
    if (m_qavex < 0)
        Connect();
    if (m_qavex >= 0 && !Write(m_qavex, NativeFrames::Framed(frame.message)))
        Disconnect();
    // A failed write has closed the socket above, so a message that did not get through is
    // answered as not running rather than tried again.
    return m_qavex >= 0 || Refuse(HostLinkTexts::NotRunning, frame.message);
}

bool HostRelay::FromQavex(const NativeFrames::Reader::Frame& frame)
{
    // qavex keeps its answers within the browser's limit; one that is not is not passed on.
    if (frame.problem == NativeFrames::Reader::Problem::TooLong)
        return Refuse(HostLinkTexts::AnswerTooLong);
    if (frame.problem == NativeFrames::Reader::Problem::Empty)
        return true;
    return Write(m_out, NativeFrames::Framed(frame.message));
}

bool HostRelay::Refuse(const QString& words, const std::string& request)
{
    QJsonObject answer{{QStringLiteral("ok"), false}, {QStringLiteral("error"), words}};
    const QJsonValue id = QJsonDocument::fromJson(QByteArray::fromStdString(request))
                              .object()
                              .value(QStringLiteral("requestId"));
    // Without a request, or without the field in it, the value is undefined and left out;
    // otherwise it goes back with its JSON type, a number as a number.
    if (!id.isUndefined())
        answer.insert(QStringLiteral("requestId"), id);
    Say(words);
    return Write(m_out,
                 NativeFrames::Framed(QJsonDocument(answer).toJson(QJsonDocument::Compact).toStdString()));
}

bool HostRelay::Write(int fd, const std::string& bytes)
{
    // write may take only part: of 100 bytes it may accept 60, and the next round sends the other
    // 40.
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += size_t(wrote);
    }
    return true;
}
