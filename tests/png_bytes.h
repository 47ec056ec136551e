// PNG files made byte by byte, for tests of the picture reader: chunks with
// their checksums, and pixels stored uncompressed so any layout is easy.
#pragma once

#include <cstdint>
#include <string>

namespace qmtest {

inline std::uint32_t crc32(const std::string& bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

inline std::string be32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

inline std::string chunk(const std::string& type, const std::string& data) {
    return be32(static_cast<std::uint32_t>(data.size())) + type + data + be32(crc32(type + data));
}

// The zlib stream of raw (under 64 KiB) as one stored block.
inline std::string storedZlib(const std::string& raw) {
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    const auto n = static_cast<std::uint16_t>(raw.size());
    const std::string len{static_cast<char>(n & 0xFF), static_cast<char>(n >> 8),
                          static_cast<char>(~n & 0xFF), static_cast<char>((~n >> 8) & 0xFF)};
    return std::string("\x78\x01\x01", 3) + len + raw + be32(b << 16 | a);
}

// A whole PNG: its header's fields, the chunks between (PLTE, tRNS) and
// the filtered rows, stored.
inline std::string pngFile(std::uint32_t w, std::uint32_t h, int depth, int colourType, bool interlaced,
                           const std::string& between, const std::string& rows) {
    const std::string ihdr = be32(w) + be32(h) +
                             std::string{static_cast<char>(depth), static_cast<char>(colourType), 0, 0,
                                         static_cast<char>(interlaced ? 1 : 0)};
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + between +
           chunk("IDAT", storedZlib(rows)) + chunk("IEND", "");
}

}  // namespace qmtest
