// The PNG reader and writer where the platform has libpng (built, and
// declared here, only with QM_LIBPNG):
// rows decoded straight into the engine's picture, so no second copy of the
// pixels is ever alive, and a picture of one colour kept as that colour
// alone; rows written from it. Where it is not built in, the codec reads
// and writes through SDL_image instead.
#pragma once

#include <string>
#include <string_view>

#include "engine/codec.h"

namespace eng::sdl {

// Decodes bytes that passed pngSize. With mayBeFlat, a picture whose
// pixels are all one colour comes back flat, its pixels never held; else
// out.image holds them. False with the reader's reason (its own words also
// go to the log as info lines).
bool readPngRows(std::string_view bytes, bool mayBeFlat, Picture& out, std::string& why);
// The PNG file of a valid image (RGB when alpha is false) into out; false,
// out empty, when it can't be written.
bool writePngRows(const Image& image, bool alpha, std::string& out);

}  // namespace eng::sdl
