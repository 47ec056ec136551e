// A correct "end <crc32>" line for a settings body, worked out here apart
// from the store's own code, so tests and the fuzzer can aim past the checksum.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

inline std::string withEnd(const std::string& body) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : body) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    char end[16];
    std::snprintf(end, sizeof end, "end %08x\n", ~c);
    return body + end;
}
