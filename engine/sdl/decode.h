// Asset files checked before a library decodes them. Only regular files
// are opened (a FIFO in the assets folder would block forever, a device
// never ends), and each kind of asset is taken in its one format only:
// PNG pictures of a bounded size, a TrueType font, MP3 sounds. The image
// and sound libraries guess a format from the bytes and some of their
// readers fall over on hostile input; ours never reach them.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace eng::sdl {

// No picture of ours comes near these; past them a decode could take gigabytes.
inline constexpr int kMostPictureSide = 4096;
inline constexpr std::int64_t kMostPicturePixels = std::int64_t{4096} * 4096;
inline constexpr std::size_t kMostPictureBytes = std::size_t{64} << 20;
inline constexpr std::size_t kMostFontBytes = std::size_t{16} << 20;
inline constexpr std::size_t kMostSoundBytes = std::size_t{64} << 20;

// The whole of a regular file of at most `most` bytes. False, with the
// reason in why ("" for a file that is not there), otherwise; never blocks.
bool readAssetFile(const std::string& path, std::size_t most, std::string& bytes, std::string& why);

// A PNG's size as its header gives it. False, with the reason, when the
// bytes are not a PNG or the picture is larger than the bounds above.
bool pngSize(std::string_view bytes, int& width, int& height, std::string& why);
// PNG's CRC-32 of a chunk's type and data.
std::uint32_t pngCrc(std::string_view bytes);
// True for a TrueType font (an sfnt of TrueType outlines); else the reason.
bool isTrueType(std::string_view bytes, std::string& why);
// True for an MP3: an ID3 tag or an MPEG audio frame header first; else the reason.
bool isMp3(std::string_view bytes, std::string& why);

// Decodes PNG bytes that pass pngSize with the PNG reader only; null with
// the reason. The surface is the caller's to free.
SDL_Surface* decodePng(std::string_view bytes, std::string& why);
// readAssetFile, then decodePng.
SDL_Surface* loadPng(const std::string& path, std::string& why);

}  // namespace eng::sdl
