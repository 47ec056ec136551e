// The engine's paths are UTF-8 strings; std::filesystem::path takes and
// gives a plain string in the system's narrow encoding, which on Windows is
// the ANSI code page (a "Zoë" folder read as "ZoÃ«"). These convert through
// char8_t, which is UTF-8 everywhere. The environment likewise.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace eng {

inline std::filesystem::path pathFromUtf8(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string utf8Of(const std::filesystem::path& path) {
    const std::u8string s = path.u8string();
    return std::string(s.begin(), s.end());
}

// With '/' between names on every system, as the engine joins them.
inline std::string genericUtf8Of(const std::filesystem::path& path) {
    const std::u8string s = path.generic_u8string();
    return std::string(s.begin(), s.end());
}

// An environment variable's value in UTF-8; empty when unset. On Windows
// from the wide environment, as the narrow one is in the ANSI code page.
inline std::string environment(const char* name) {
#ifdef _WIN32
    const std::string ascii(name);
    const wchar_t* value = _wgetenv(std::wstring(ascii.begin(), ascii.end()).c_str());
    return value ? utf8Of(std::filesystem::path(std::wstring(value))) : std::string();
#else
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
#endif
}

}  // namespace eng
