// The decoders under SDL_image and the mixer (libpng, mpg123) print their
// own complaints on standard error, past --quiet and the log. While one of
// these lives, standard error goes to a scratch file of its own, and what
// was said there joins the log (as info lines) when it ends. Main thread
// only; a no-op where standard error is not a descriptor to borrow.
#pragma once

namespace eng::sdl {

class DecoderLines {
public:
    DecoderLines();
    ~DecoderLines();
    DecoderLines(const DecoderLines&) = delete;
    DecoderLines& operator=(const DecoderLines&) = delete;

private:
    int saved_ = -1;  // the real standard error, while borrowed
};

}  // namespace eng::sdl
