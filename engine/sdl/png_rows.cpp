// libpng's rows straight into the engine's picture and out of it; see png_rows.h.
#include "engine/sdl/png_rows.h"

#ifdef QM_LIBPNG

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/log.h"

namespace eng::sdl {

namespace {

// Everything the reader's callbacks and the rows share. It lives outside
// the frame that calls setjmp, so a long jump back leaves nothing undone.
struct Reading {
    std::string_view bytes;
    std::size_t at = 0;
    char error[256] = "";
};

// libpng's own words go to the log, as they did when it printed them.
void onWarning(png_structp png, png_const_charp message) {
    (void)png;
    // Nothing may be thrown back through the reader.
    try {
        log().write("libpng warning: %s", message ? message : "");
    } catch (...) {
    }
}

[[noreturn]] void onError(png_structp png, png_const_charp message) {
    auto* r = static_cast<Reading*>(png_get_error_ptr(png));
    std::snprintf(r->error, sizeof r->error, "%s", message ? message : "");
    png_longjmp(png, 1);
}

void onRead(png_structp png, png_bytep to, png_size_t length) {
    auto* r = static_cast<Reading*>(png_get_io_ptr(png));
    if (r->bytes.size() - r->at < length) png_error(png, "read past the end");
    std::memcpy(to, r->bytes.data() + r->at, length);
    r->at += length;
}

// Where each row goes. While every pixel so far is the first one's colour,
// rows pass through one row of scratch; the first row that differs brings
// the whole picture in, the rows before it filled with that colour.
class Rows {
public:
    Rows(Picture& out, bool mayBeFlat) : out_(out), flat_(mayBeFlat) {}

    void begin(int w, int h, bool interlaced) {
        w_ = w;
        h_ = h;
        out_.width = w;
        out_.height = h;
        // An interlaced picture's passes each fill in part of every row.
        if (interlaced) flat_ = false;
        if (flat_)
            scratch_.resize(static_cast<std::size_t>(w) * 4);
        else
            whole();
    }
    std::uint8_t* row(int y) {
        return flat_ ? scratch_.data() : &out_.image.rgba[static_cast<std::size_t>(y) * w_ * 4];
    }
    void done(int y) {
        if (!flat_) return;
        if (y == 0) std::memcpy(out_.colour.data(), scratch_.data(), 4);
        for (int x = 0; x < w_; ++x)
            if (std::memcmp(&scratch_[static_cast<std::size_t>(x) * 4], out_.colour.data(), 4) != 0) {
                whole();
                std::uint8_t* to = out_.image.rgba.data();
                for (std::size_t i = 0; i < static_cast<std::size_t>(y) * w_; ++i)
                    std::memcpy(to + i * 4, out_.colour.data(), 4);
                std::memcpy(row(y), scratch_.data(), scratch_.size());
                break;
            }
        if (!flat_) std::vector<std::uint8_t>().swap(scratch_);
    }
    void end() {
        out_.flat = flat_;
        if (!flat_) out_.colour = {};
        std::vector<std::uint8_t>().swap(scratch_);
    }

private:
    void whole() {
        flat_ = false;
        out_.image.width = w_;
        out_.image.height = h_;
        out_.image.rgba.resize(static_cast<std::size_t>(w_) * h_ * 4);
    }
    Picture& out_;
    bool flat_;
    int w_ = 0, h_ = 0;
    std::vector<std::uint8_t> scratch_;
};

// Every libpng call that may fail, under its jump. No object with a
// destructor is made in this frame.
bool readAll(png_structp png, png_infop info, Rows& rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_user_limits(png, kMostPictureSide, kMostPictureSide);
    png_read_info(png, info);
    png_uint_32 w = 0, h = 0;
    int depth = 0, type = 0, interlace = 0;
    png_get_IHDR(png, info, &w, &h, &depth, &type, &interlace, nullptr, nullptr);
    // Whatever the file holds, RGBA8 comes out.
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (depth == 16) png_set_strip_16(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(w) * 4) png_error(png, "unexpected row size");
    rows.begin(static_cast<int>(w), static_cast<int>(h), passes > 1);
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < h; ++y) {
            png_read_row(png, rows.row(static_cast<int>(y)), nullptr);
            if (passes == 1) rows.done(static_cast<int>(y));
        }
    png_read_end(png, nullptr);
    return true;
}

void onWrite(png_structp png, png_bytep from, png_size_t length) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    try {
        out->append(reinterpret_cast<const char*>(from), length);
    } catch (const std::bad_alloc&) {
        png_error(png, "out of memory");
    }
}

void onFlush(png_structp) {}

// As readAll: every call that may fail under the jump, nothing in this
// frame with a destructor. RGB rows pass through the caller's one row.
bool writeAll(png_structp png, png_infop info, const Image& image, bool alpha, std::uint8_t* rgbRow) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* row = &image.rgba[static_cast<std::size_t>(y) * image.width * 4];
        if (!alpha) {
            for (int x = 0; x < image.width; ++x) std::memcpy(rgbRow + x * 3, row + x * 4, 3);
            row = rgbRow;
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

bool writePngRows(const Image& image, bool alpha, std::string& out) {
    out.clear();
    if (!image.valid()) return false;
    Reading said;  // only its error is used
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &said, onError, onWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(png ? &png : nullptr, nullptr);
        return false;
    }
    png_set_write_fn(png, &out, onWrite, onFlush);
    bool ok = false;
    try {
        std::vector<std::uint8_t> rgbRow(alpha ? 0 : static_cast<std::size_t>(image.width) * 3);
        ok = writeAll(png, info, image, alpha, rgbRow.data());
    } catch (const std::bad_alloc&) {
    }
    png_destroy_write_struct(&png, &info);
    if (!ok) {
        out.clear();
        if (said.error[0]) log().write("libpng error: %s", said.error);
    }
    return ok;
}

bool readPngRows(std::string_view bytes, bool mayBeFlat, Picture& out, std::string& why) {
    out = {};
    Reading reading;
    reading.bytes = bytes;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reading, onError, onWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(png ? &png : nullptr, nullptr, nullptr);
        why = "a PNG reader could not start";
        return false;
    }
    png_set_read_fn(png, &reading, onRead);
    bool ok = false;
    Rows rows(out, mayBeFlat);
    try {
        ok = readAll(png, info, rows);
        if (ok) rows.end();
    } catch (const std::bad_alloc&) {
        std::snprintf(reading.error, sizeof reading.error, "out of memory");
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) {
        out = {};
        log().write("libpng error: %s", reading.error);
        why = reading.error[0] ? std::string("a broken PNG: ") + reading.error : std::string("a broken PNG");
    }
    return ok;
}

}  // namespace eng::sdl

#endif
