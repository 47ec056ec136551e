// The SDL codec on bytes in memory: libpng's rows where the platform has
// it (png_rows.h), else SDL_image's PNG reader and writer. With libpng the
// game never maps SDL_image, nor the image libraries it brings.
#include <SDL.h>
#ifndef QM_LIBPNG
#include <SDL_image.h>

#include "engine/sdl/decoder_lines.h"
#endif

#include <cstring>
#include <utility>

#include "engine/sdl/png_rows.h"
#include "engine/sdl/sdl_platform.h"

namespace eng::sdl {

namespace {

#ifdef QM_LIBPNG

bool read(std::string_view bytes, bool mayBeFlat, Picture& out, std::string& why) {
    return readPngRows(bytes, mayBeFlat, out, why);
}

bool write(const Image& image, bool alpha, std::string& out) { return writePngRows(image, alpha, out); }

#else

// An SDL stream that appends what is written to a string: the encoder
// writes into memory, and the engine decides where the bytes go.
SDL_RWops* stringWriter(std::string& out) {
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return nullptr;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &out;
    rw->size = [](SDL_RWops* c) -> Sint64 {
        return static_cast<Sint64>(static_cast<std::string*>(c->hidden.unknown.data1)->size());
    };
    rw->seek = [](SDL_RWops*, Sint64, int) -> Sint64 { return -1; };
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    rw->write = [](SDL_RWops* c, const void* p, size_t size, size_t num) -> size_t {
        static_cast<std::string*>(c->hidden.unknown.data1)->append(static_cast<const char*>(p), size * num);
        return num;
    };
    rw->close = [](SDL_RWops* c) -> int {
        SDL_FreeRW(c);
        return 0;
    };
    return rw;
}

// The PNG reader only: the format-guessing loader would hand other bytes
// to readers that crash on them. The core has checked the bytes already.
SDL_Surface* readPng(std::string_view bytes, std::string& why) {
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) {
        why = SDL_GetError();
        return nullptr;
    }
    SDL_Surface* s = nullptr;
    {
        DecoderLines quiet;  // libpng's own lines go to the log
        s = IMG_LoadPNG_RW(rw);
    }
    SDL_RWclose(rw);
    if (!s) {
        const char* err = SDL_GetError();
        why = err && *err ? std::string("a broken PNG: ") + err : std::string("a broken PNG");
    }
    return s;
}

// SDL_image's picture as RGBA8 rows: into out.image, or, with mayBeFlat
// and every pixel the same, as that colour alone. An RGBA picture is
// looked at where it is and copied only when it must be; another layout is
// converted straight into out.image, never through a converted copy too.
bool read(std::string_view bytes, bool mayBeFlat, Picture& out, std::string& why) {
    SDL_Surface* s = readPng(bytes, why);
    if (!s) return false;
    const int w = s->w, h = s->h;
    const std::size_t rowBytes = static_cast<std::size_t>(w) * 4;
    Image& image = out.image;
    auto whole = [&] {
        image.width = w;
        image.height = h;
        image.rgba.resize(rowBytes * h);
    };
    bool ok = !SDL_MUSTLOCK(s);
    const std::uint8_t* rows = nullptr;  // RGBA8 rows, pitch apart
    int pitch = 0;
    if (ok && s->format->format == SDL_PIXELFORMAT_RGBA32) {
        rows = static_cast<const std::uint8_t*>(s->pixels);
        pitch = s->pitch;
    } else if (ok) {
        whole();
        if (SDL_ConvertPixels(w, h, s->format->format, s->pixels, s->pitch, SDL_PIXELFORMAT_RGBA32,
                              image.rgba.data(), static_cast<int>(rowBytes)) != 0) {
            // A layout the converter can't take (a palette): through a converted surface.
            SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
            ok = c && !SDL_MUSTLOCK(c);
            for (int y = 0; ok && y < h; ++y)
                std::memcpy(&image.rgba[rowBytes * y],
                            static_cast<const std::uint8_t*>(c->pixels) + y * c->pitch, rowBytes);
            if (c) SDL_FreeSurface(c);
        }
        rows = image.rgba.data();
        pitch = static_cast<int>(rowBytes);
    }
    if (ok) {
        out.width = w;
        out.height = h;
        auto row = [&](int y) { return rows + static_cast<std::ptrdiff_t>(y) * pitch; };
        bool flat = mayBeFlat;
        for (int y = 0; y < h && flat; ++y)
            for (int x = 0; x < w && flat; ++x) flat = std::memcmp(row(y) + x * 4, row(0), 4) == 0;
        out.flat = flat;
        if (flat) {
            std::memcpy(out.colour.data(), row(0), 4);
            image = {};
        } else if (image.rgba.empty()) {
            whole();
            for (int y = 0; y < h; ++y) std::memcpy(&image.rgba[rowBytes * y], row(y), rowBytes);
        }
    } else {
        why = SDL_GetError();
        out = {};
    }
    SDL_FreeSurface(s);
    return ok;
}

bool write(const Image& image, bool alpha, std::string& out) {
    out.clear();
    if (!image.valid()) return false;
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(image.rgba.data()), image.width,
                                           image.height, 32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    int rc = -1;
    SDL_Surface* rgb = alpha ? nullptr : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGB24, 0);
    if (alpha || rgb) {
        if (SDL_RWops* rw = stringWriter(out)) rc = IMG_SavePNG_RW(alpha ? s : rgb, rw, 1);
    }
    if (rgb) SDL_FreeSurface(rgb);
    SDL_FreeSurface(s);
    if (rc != 0) out.clear();
    return rc == 0;
}

#endif

class SdlCodec final : public Codec {
public:
    bool decodePng(std::string_view bytes, Image& out, std::string& why) override {
        Picture picture;
        if (!read(bytes, false, picture, why)) return false;
        out = std::move(picture.image);
        return true;
    }

    bool decodePngPicture(std::string_view bytes, Picture& out, std::string& why) override {
        return read(bytes, true, out, why);
    }

    bool encodePng(const Image& image, bool alpha, std::string& out) override {
        out.clear();
        return image.valid() && write(image, alpha, out);
    }
};

}  // namespace

Codec& sdlCodec() {
    static SdlCodec codec;
    return codec;
}

}  // namespace eng::sdl
