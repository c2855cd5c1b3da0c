#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The browsers' native messaging frames, also spoken on qavex's own socket: a 4-byte length in the
// machine's byte order, then that many bytes of UTF-8 JSON.
namespace NativeFrames {

// The most either side sends or takes in one message.
constexpr std::uint32_t LargestMessage = 1024 * 1024;

// `message` with its length before it.
std::string Framed(std::string_view message);

// Frames out of bytes as they come, in bounded memory: a frame too long is passed over as it
// arrives, never held.
class Reader {
public:
    enum class Problem {
        None,
        Empty,   // a length of 0
        TooLong, // over LargestMessage (its bytes are passed over)
    };
    struct Frame {
        Problem problem = Problem::None;
        std::string message; // when no problem
    };

    void Feed(std::string_view bytes);
    // The next whole frame, or a problem with one; nullopt while more bytes are needed.
    std::optional<Frame> Next();
    // Bytes of a frame begun and not ended: at the end of input, the frame was cut short.
    bool InFrame() const { return m_buffer.size() > m_start || m_skipping > 0; }

private:
    std::string m_buffer;
    std::size_t m_start = 0;
    // Bytes of a frame too long still to pass over.
    std::uint64_t m_skipping = 0;
};

// Whether `message` is UTF-8 holding one JSON object: what the browser may send.
bool IsJsonObject(std::string_view message);

} // namespace NativeFrames
