// The host's frame reader on any bytes, whole and in pieces of any size: the same frames either
// way, none longer than a message may be, and what each holds checked as the host checks it.
#include "NativeFrames.h"

#include <cstdlib>
#include <vector>

namespace {

std::vector<NativeFrames::Reader::Frame> Frames(std::string_view bytes, std::size_t piece)
{
    NativeFrames::Reader reader;
    std::vector<NativeFrames::Reader::Frame> frames;
    while (!bytes.empty()) {
        const std::string_view part = bytes.substr(0, piece);
        bytes.remove_prefix(part.size());
        reader.Feed(part);
        while (auto frame = reader.Next()) {
            if (frame->message.size() > NativeFrames::LargestMessage)
                std::abort();
            NativeFrames::IsJsonObject(frame->message);
            frames.push_back(std::move(*frame));
        }
    }
    return frames;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const auto whole = Frames(bytes, bytes.size() + 1);
    const auto pieces = Frames(bytes, std::size_t(data[0] % 16) + 1);
    if (whole.size() != pieces.size())
        std::abort();
    for (std::size_t i = 0; i < whole.size(); ++i)
        if (whole[i].problem != pieces[i].problem || whole[i].message != pieces[i].message)
            std::abort();
    return 0;
}
