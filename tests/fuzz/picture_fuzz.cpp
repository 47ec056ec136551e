// Feeds arbitrary bytes to the picture loader's checks and its PNG-only
// decoding, and the same bytes to the font and sound checks. Whatever
// decodes must be the size its header claimed, within the bounds, and
// convert to the pixels the engine keeps.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/codec.h"
#include "engine/sdl/sdl_platform.h"

namespace {

std::uint32_t bigEndian32(const std::string& b, std::size_t at) {
    auto byte = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i]));
    };
    return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

// The input with every whole chunk's CRC made right, so that mutated
// pixels and headers get past the CRC check into the PNG reader.
std::string withGoodCrcs(std::string b) {
    for (std::size_t at = 8; b.size() >= at + 12;) {
        const std::uint32_t length = bigEndian32(b, at);
        if (length > b.size() - at - 12) break;
        const std::uint32_t crc = eng::pngCrc(std::string_view(b).substr(at + 4, 4 + length));
        for (int k = 0; k < 4; ++k) b[at + 8 + length + k] = static_cast<char>(crc >> (24 - 8 * k));
        at += 12 + length;
    }
    return b;
}

void check(std::string_view bytes) {
    std::string why;
    int w = 0, h = 0;
    const bool sized = eng::pngSize(bytes, w, h, why);
    if (sized && (w <= 0 || h <= 0 || w > eng::kMostPictureSide || h > eng::kMostPictureSide))
        __builtin_trap();
    if (!sized && why.empty()) __builtin_trap();
    eng::Image image;
    if (eng::decodePicture(bytes, image, why)) {
        if (!sized || image.width != w || image.height != h || !image.valid()) __builtin_trap();
    } else if (why.empty()) {
        __builtin_trap();
    }
    std::string other;
    eng::isTrueType(bytes, other);
    eng::isMp3(bytes, other);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool kCodec = [] {
        eng::setCodec(&eng::sdl::sdlCodec());
        return true;
    }();
    (void)kCodec;
    const std::string raw(reinterpret_cast<const char*>(data), size);
    check(raw);
    check(withGoodCrcs(raw));
    return 0;
}
