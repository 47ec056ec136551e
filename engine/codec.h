// Pictures in memory and the one small codec that turns PNG bytes into
// pixels and back. The rules every backend keeps are here, written once:
// a picture reaches the backend's decoder only when its header and chunks
// say it is a whole PNG of a size we load (and, from the assets, a regular
// file of bounded size: engine/assets.h). A backend supplies only the
// decoding and encoding (the SDL backend's through its image library) and
// installs it with setCodec(), beside its storage.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// An RGBA8 picture in memory, rows top to bottom.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    // Some pixels, and exactly as many bytes as the size says.
    bool valid() const {
        return width > 0 && height > 0 && rgba.size() == static_cast<std::size_t>(width) * height * 4;
    }
    // Pixel (x, y) from the top-left; channel 0..3 = r, g, b, a.
    std::uint8_t at(int x, int y, int channel) const { return rgba[(y * width + x) * 4 + channel]; }
    // The PNG file's bytes, by the installed codec; alpha false writes RGB.
    // False on failure.
    bool encodePng(bool alpha, std::string& out) const;
    // Writes a PNG at path, replacing what is there whole (files::writeWhole).
    bool savePng(const std::string& path, bool alpha) const;
};

// A picture file as decoded to be drawn: its pixels, or, when every pixel
// is the same (a full-screen dim sheet), only that colour. A renderer draws
// one colour from a small tile, so its pixels need never exist at all.
struct Picture {
    Image image;  // empty when flat
    int width = 0;
    int height = 0;
    bool flat = false;
    std::array<std::uint8_t, 4> colour{};  // r, g, b, a of every pixel, when flat
};

// No picture of ours comes near these; past them a decode could take gigabytes.
inline constexpr int kMostPictureSide = 4096;
inline constexpr std::int64_t kMostPicturePixels = std::int64_t{4096} * 4096;
inline constexpr std::size_t kMostPictureBytes = std::size_t{64} << 20;
inline constexpr std::size_t kMostFontBytes = std::size_t{16} << 20;
inline constexpr std::size_t kMostSoundBytes = std::size_t{64} << 20;

// A PNG's size as its header gives it, with every chunk whole and as its
// CRC says. False, with the reason, when the bytes are not such a PNG or
// the picture is larger than the bounds above.
bool pngSize(std::string_view bytes, int& width, int& height, std::string& why);
// PNG's CRC-32 of a chunk's type and data.
std::uint32_t pngCrc(std::string_view bytes);
// True for a TrueType font (an sfnt of TrueType outlines); else the reason.
bool isTrueType(std::string_view bytes, std::string& why);
// True for an MP3: an ID3 tag or an MPEG audio frame header first; else the reason.
bool isMp3(std::string_view bytes, std::string& why);

// What a backend decodes and encodes. Only bytes that passed pngSize reach
// decodePng.
class Codec {
public:
    virtual ~Codec() = default;
    // The picture as RGBA8; false with the reason.
    virtual bool decodePng(std::string_view bytes, Image& out, std::string& why) = 0;
    // The same for drawing: a codec that can tell a picture of one colour
    // before it holds all its pixels answers flat. By default, the pixels.
    virtual bool decodePngPicture(std::string_view bytes, Picture& out, std::string& why) {
        out.flat = false;
        if (!decodePng(bytes, out.image, why)) return false;
        out.width = out.image.width;
        out.height = out.image.height;
        return true;
    }
    // The PNG file's bytes (RGB when alpha is false); false when it can't be encoded.
    virtual bool encodePng(const Image& image, bool alpha, std::string& out) = 0;
};

// The installed codec; until a backend installs one, every call fails.
Codec& codec();
// Installs codec (not owned; it lives as long as the process). Null brings
// back the failing one.
void setCodec(Codec* codec);

// PNG bytes to pixels: pngSize's checks, then the codec, whose picture must
// have the size the header gave. False with the reason.
bool decodePicture(std::string_view bytes, Image& out, std::string& why);
// The asset's bytes (readAsset, engine/assets.h), then decodePicture; why
// is "" for an asset that is not there.
bool loadPicture(const std::string& name, Image& out, std::string& why);
// The same for drawing (see Picture): flat or pixels, with the same checks.
bool decodeForDrawing(std::string_view bytes, Picture& out, std::string& why);
bool loadForDrawing(const std::string& name, Picture& out, std::string& why);

}  // namespace eng
