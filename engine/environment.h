// The environment in UTF-8, as the engine's paths are. On Windows the
// narrow environment is in the ANSI code page, which can't hold every name
// (a QUILLMOOR_ASSETS under "Zoë" read as "ZoÃ«"), so it is read in UTF-16.
#pragma once

#include <cstdlib>
#include <string>

namespace eng {

// An environment variable's value; empty when unset.
inline std::string environment(const char* name) {
#ifdef _WIN32
    const std::string ascii(name);
    const wchar_t* w = _wgetenv(std::wstring(ascii.begin(), ascii.end()).c_str());
    std::string out;
    for (; w && *w; ++w) {
        char32_t c = static_cast<char16_t>(*w);
        if (c >= 0xD800 && c < 0xDC00 && w[1] >= 0xDC00 && w[1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char16_t>(*++w) - 0xDC00);
        else if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;  // half a pair
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
#else
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
#endif
}

}  // namespace eng
