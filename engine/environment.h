// The environment in UTF-8, as the engine's paths are. On Windows the
// narrow environment is in the ANSI code page, which can't hold every name
// (a QUILLMOOR_ASSETS under "Zoë" read as "ZoÃ«"), so it is read wide and
// converted through char8_t, which is UTF-8 everywhere.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace eng {

// An environment variable's value; empty when unset.
inline std::string environment(const char* name) {
#ifdef _WIN32
    const std::string ascii(name);
    const wchar_t* value = _wgetenv(std::wstring(ascii.begin(), ascii.end()).c_str());
    if (!value) return {};
    const std::u8string utf8 = std::filesystem::path(std::wstring(value)).u8string();
    return std::string(utf8.begin(), utf8.end());
#else
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
#endif
}

}  // namespace eng
