// The formats every backend's assets keep, and the installed codec: the one
// format each kind of asset comes in, and a picture's size bounded before
// any pixel is decoded.
#include "engine/codec.h"

#include <array>
#include <atomic>
#include <utility>

#include "engine/assets.h"
#include "engine/files.h"
#include "engine/storage.h"

namespace eng {

namespace {

std::uint32_t bigEndian32(std::string_view b, std::size_t at) {
    auto byte = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i]));
    };
    return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

// PNG's CRC-32, by a table made at compile time.
constexpr std::array<std::uint32_t, 256> kCrcTable = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[n] = c;
    }
    return t;
}();

}  // namespace

std::uint32_t pngCrc(std::string_view bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) c = kCrcTable[(c ^ byte) & 0xFF] ^ (c >> 8);
    return ~c;
}

bool pngSize(std::string_view bytes, int& width, int& height, std::string& why) {
    static constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
    // Signature, then the IHDR chunk: length 13, type, width, height.
    if (bytes.size() < 8 || bytes.compare(0, 8, std::string_view(kSignature, 8)) != 0) {
        why = "not a PNG file";
        return false;
    }
    if (bytes.size() < 33 || bigEndian32(bytes, 8) != 13 || bytes.compare(12, 4, "IHDR") != 0) {
        why = "a PNG without its header";
        return false;
    }
    const std::uint32_t w = bigEndian32(bytes, 16), h = bigEndian32(bytes, 20);
    if (w == 0 || h == 0) {
        why = "a PNG of no pixels";
        return false;
    }
    if (w > kMostPictureSide || h > kMostPictureSide ||
        static_cast<std::int64_t>(w) * h > kMostPicturePixels) {
        why = std::to_string(w) + "x" + std::to_string(h) + " is over the " +
              std::to_string(kMostPictureSide) + " px a side a picture may have";
        return false;
    }
    // Every chunk whole and as its CRC says, up to the end chunk: a cut-off
    // or damaged file is turned away here rather than by the PNG reader,
    // which prints its own errors to the terminal.
    for (std::size_t at = 8;;) {
        if (bytes.size() - at < 12 || bigEndian32(bytes, at) > bytes.size() - at - 12) {
            why = "a cut-off PNG";
            return false;
        }
        const std::uint32_t length = bigEndian32(bytes, at);
        if (pngCrc(bytes.substr(at + 4, 4 + length)) != bigEndian32(bytes, at + 8 + length)) {
            why = "a damaged PNG";
            return false;
        }
        if (bytes.compare(at + 4, 4, "IEND") == 0) break;
        at += 12 + length;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

bool isTrueType(std::string_view bytes, std::string& why) {
    // An sfnt with TrueType outlines: version 1.0, or Apple's 'true'.
    if (bytes.size() < 12 ||
        (bytes.compare(0, 4, std::string_view("\0\1\0\0", 4)) != 0 && bytes.compare(0, 4, "true") != 0)) {
        why = "not a TrueType font";
        return false;
    }
    return true;
}

bool isMp3(std::string_view bytes, std::string& why) {
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() >= 10 && bytes.compare(0, 3, "ID3") == 0) {
        // Version and revision are never 0xFF; the tag's size is four 7-bit bytes.
        if (at(3) != 0xFF && at(4) != 0xFF && at(6) < 0x80 && at(7) < 0x80 && at(8) < 0x80 && at(9) < 0x80)
            return true;
    } else if (bytes.size() >= 4 && at(0) == 0xFF && (at(1) & 0xE0) == 0xE0) {
        // A frame header: not the reserved version, layer, bit rate or sample rate.
        const int version = (at(1) >> 3) & 3, layer = (at(1) >> 1) & 3;
        const int bitrate = at(2) >> 4, rate = (at(2) >> 2) & 3;
        if (version != 1 && layer != 0 && bitrate != 15 && rate != 3) return true;
    }
    why = "not an MP3 file";
    return false;
}

namespace {

// Until a backend installs its codec: nothing decodes, nothing encodes.
class NoCodec final : public Codec {
public:
    bool decodePng(std::string_view, Image&, std::string& why) override {
        why = "no picture decoder";
        return false;
    }
    bool encodePng(const Image&, bool, std::string& out) override {
        out.clear();
        return false;
    }
};

NoCodec gNoCodec;
std::atomic<Codec*> gCodec{nullptr};

}  // namespace

Codec& codec() {
    Codec* c = gCodec.load(std::memory_order_acquire);
    return c ? *c : gNoCodec;
}

void setCodec(Codec* c) { gCodec.store(c, std::memory_order_release); }

namespace {

// pngSize's checks, then the codec (its pixels, or for drawing perhaps one
// colour), whose picture must have the size the header gave.
bool decode(std::string_view bytes, bool forDrawing, Picture& out, std::string& why) {
    out = {};
    int w = 0, h = 0;
    if (!pngSize(bytes, w, h, why)) return false;
    bool ok = false;
    if (forDrawing) {
        ok = codec().decodePngPicture(bytes, out, why);
    } else if ((ok = codec().decodePng(bytes, out.image, why))) {
        out.width = out.image.width;
        out.height = out.image.height;
    }
    if (!ok) {
        out = {};
        if (why.empty()) why = "a broken PNG";
        return false;
    }
    const bool whole =
        out.flat ? out.image.rgba.empty()
                 : out.image.valid() && out.image.width == out.width && out.image.height == out.height;
    if (!whole || out.width != w || out.height != h) {
        out = {};
        why = "a broken PNG";
        return false;
    }
    return true;
}

bool load(const std::string& name, bool forDrawing, Picture& out, std::string& why) {
    why.clear();
    out = {};
    std::string bytes;
    if (!readAsset(name, kMostPictureBytes, bytes, why)) return false;
    return decode(bytes, forDrawing, out, why);
}

}  // namespace

bool decodePicture(std::string_view bytes, Image& out, std::string& why) {
    Picture picture;
    const bool ok = decode(bytes, false, picture, why);
    out = std::move(picture.image);
    return ok;
}

bool loadPicture(const std::string& name, Image& out, std::string& why) {
    Picture picture;
    const bool ok = load(name, false, picture, why);
    out = std::move(picture.image);
    return ok;
}

bool decodeForDrawing(std::string_view bytes, Picture& out, std::string& why) {
    return decode(bytes, true, out, why);
}

bool loadForDrawing(const std::string& name, Picture& out, std::string& why) {
    return load(name, true, out, why);
}

bool Image::encodePng(bool alpha, std::string& out) const {
    out.clear();
    if (!valid()) return false;
    // A PNG without its end would still open as a picture in some viewers.
    return codec().encodePng(*this, alpha, out) && files::looksLikeWholePng(out);
}

bool Image::savePng(const std::string& path, bool alpha) const {
    std::string bytes;
    return encodePng(alpha, bytes) && files::writeWhole(path, bytes);
}

}  // namespace eng
