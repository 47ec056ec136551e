// Standard error borrowed for a decoder's call; see decoder_lines.h.
#include "engine/sdl/decoder_lines.h"

#include <cstdio>
#include <cstring>

#include "engine/log.h"

#if defined(__unix__) && !defined(__EMSCRIPTEN__) && !defined(__ANDROID__)
#include <unistd.h>
#define QM_BORROW_STDERR 1
#endif

namespace eng::sdl {

#ifdef QM_BORROW_STDERR

namespace {
// One scratch file for the process, emptied after each use.
std::FILE* scratch() {
    static std::FILE* f = std::tmpfile();
    return f;
}
}  // namespace

DecoderLines::DecoderLines() {
    std::FILE* f = scratch();
    if (!f) return;
    std::fflush(stderr);
    saved_ = ::dup(2);
    if (saved_ >= 0 && ::dup2(::fileno(f), 2) < 0) {
        ::close(saved_);
        saved_ = -1;
    }
}

DecoderLines::~DecoderLines() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    std::FILE* f = scratch();
    std::rewind(f);
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
        line[std::strcspn(line, "\r\n")] = '\0';
        if (line[0]) log().write("%s", line);
    }
    std::rewind(f);
    if (::ftruncate(::fileno(f), 0) != 0) {
        // Left as it is: the next reader starts at its start all the same.
    }
}

#else

DecoderLines::DecoderLines() = default;
DecoderLines::~DecoderLines() = default;

#endif

}  // namespace eng::sdl
