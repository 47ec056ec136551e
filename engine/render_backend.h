// RenderBackend: what the engine asks of the machine's drawing, apart from
// the platform (engine/platform.h) that gives it a window. A backend
// implements both; the entry pairs them (eng::sdl::install() pairs SDL's
// two, eng::null::install() the null ones). The renderer opens on the
// platform's window, or on a target of its own when headless.
//
// Duties, in the order the engine uses them:
//   start and stop   open() after the platform's, close() before it; the
//                    surface lost and restored;
//   drawing          beginFrame(), drawSprite() per quad, fill(), present(),
//                    readPixels(), and off-screen targets;
//   textures, text   pictures from pixels (decoded by the core's codec,
//                    engine/codec.h), canvases, lines of text in a font.
// Everything is called on the main thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/codec.h"
#include "engine/geometry.h"

namespace eng {

class Platform;

// A picture the renderer can draw. The renderer subclasses it; the engine
// only reads its size. The renderer may keep less than the whole picture
// (one flat colour as a small tile) as long as drawing it looks the same.
// The engine subclasses it too, for pictures it keeps itself (animation
// frames, packed): those answer drawn() with a renderer's texture.
class Texture {
public:
    Texture(int w, int h) : w_(w), h_(h) {}
    virtual ~Texture() = default;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;
    int width() const { return w_; }
    int height() const { return h_; }
    Size size() const { return {static_cast<float>(w_), static_cast<float>(h_)}; }
    bool placeholder() const { return placeholder_; }
    void markPlaceholder() { placeholder_ = true; }
    // The renderer's texture to draw for this picture in draw pass `pass`
    // (a count the scene walk steps once per scene drawn), left to right as
    // `mirrored` says; a texture that mirrors its pixels itself clears it.
    // Null when there is nothing to draw. A renderer's texture is itself.
    virtual const Texture* drawn(std::uint64_t pass, bool& mirrored) const {
        (void)pass;
        (void)mirrored;
        return this;
    }

private:
    int w_ = 0;
    int h_ = 0;
    bool placeholder_ = false;
};

// One textured quad: the picture's local box (0,0)-(size) mapped to output
// pixels (origin top-left) by toScreen; the part [clip] of the local box is
// all that can reach the screen.
struct SpriteQuad {
    const Texture* texture = nullptr;
    Affine toScreen;
    Size size;
    Rect clip;
    Color color{255, 255, 255};
    std::uint8_t alpha = 255;
    bool flipX = false;
};

struct RenderConfig {
    bool headless = true;
    int width = 1024;  // headless: the target, in pixels
    int height = 768;
};

class RenderBackend {
public:
    virtual ~RenderBackend() = default;

    // --- start and stop
    // Opens on the open platform's window, or headless on a target of its
    // own. False with a log line when that is impossible.
    virtual bool open(Platform& platform, const RenderConfig& config) = 0;
    virtual void close() = 0;
    // The surface was lost (the platform said so: a phone's GL context
    // went): the engine has dropped every texture and draws nothing until
    // surfaceRestored(), after which it makes them again.
    virtual void surfaceLost() {}
    virtual void surfaceRestored() {}

    // --- drawing, into the screen or the bound off-screen target
    virtual void beginFrame(int outW, int outH) = 0;
    // Nothing is drawn outside the box (output pixels) until the next
    // beginFrame, so the bars around the game's box stay black.
    virtual void clipTo(const Rect& box) { (void)box; }
    virtual void drawSprite(const SpriteQuad& quad) = 0;
    // A colour over the whole output (fades).
    virtual void fill(Color color, std::uint8_t alpha) = 0;
    // Ends the quads of a frame (drawing may batch until then).
    virtual void endFrame() = 0;
    virtual void present() = 0;
    // What is on the output now, upright; empty when it can't be read.
    virtual Image readPixels() = 0;
    // Draws into a w x h target through draw(), reads it back upright and
    // returns to the screen. False when the renderer has no such target.
    virtual bool renderOffscreen(int w, int h, const std::function<void()>& draw, Image& out) = 0;
    // Draw calls the last frame took.
    virtual int lastBatches() const = 0;

    // --- textures and text
    // A texture of the pixels; null when it can't be made.
    virtual std::shared_ptr<Texture> makeTexture(const Image& image) = 0;
    // The same for a picture read from the assets, which never changes: the
    // renderer may keep it compactly.
    virtual std::shared_ptr<Texture> makePicture(const Image& image) { return makeTexture(image); }
    // The same, the pixels handed over: a renderer that keeps them may keep
    // the image's own buffer rather than a copy beside it.
    virtual std::shared_ptr<Texture> adoptPicture(Image&& image) { return makePicture(image); }
    // A picture from the assets of one colour (r, g, b, a) all over w x h.
    // By default made from its pixels; a renderer that keeps such a picture
    // as a tile makes the tile alone.
    virtual std::shared_ptr<Texture> makeFlatPicture(int w, int h, const std::array<std::uint8_t, 4>& rgba) {
        Image image;
        image.width = w;
        image.height = h;
        image.rgba.resize(static_cast<std::size_t>(w) * h * 4);
        for (std::size_t i = 0; i < image.rgba.size(); i += 4)
            for (int c = 0; c < 4; ++c) image.rgba[i + c] = rgba[c];
        return makePicture(image);
    }
    // One line in white in the font asset of that name, or null (no font,
    // empty text). With outline > 0 the
    // letters get a dark rim that many pixels wide and a soft shadow below,
    // inside the plain line's box, so the picture keeps the plain size. The
    // renderer keeps its fonts; a missing one is logged once.
    virtual std::shared_ptr<Texture> renderText(const std::string& font, int size, const std::string& utf8,
                                                int outline) = 0;
    // Drops every font.
    virtual void releaseFonts() = 0;
    // A w x h picture whose pixels the engine rewrites (a canvas), all
    // clear at first; null when the renderer can't make one.
    virtual std::shared_ptr<Texture> makeCanvas(int w, int h) = 0;
    // How a canvas's locked rows are laid out: RGBA8, or BGRA8 where the
    // renderer keeps that order (packed frames are kept in it, so composing
    // them is a copy); and whether they still hold what was last written
    // (else every pixel must be written again). For a canvas made now when
    // `canvas` is null.
    struct CanvasForm {
        bool bgra = false;
        bool kept = false;
    };
    virtual CanvasForm canvasForm(const Texture* canvas) const {
        (void)canvas;
        return {};
    }
    // The canvas's pixels, rows `pitch` bytes apart from the top as
    // canvasForm says, to rewrite until unlockCanvas; null when they can't
    // be reached. Quads already handed over are drawn with what the canvas
    // held then.
    virtual std::uint8_t* lockCanvas(Texture& canvas, int& pitch) = 0;
    virtual void unlockCanvas(Texture& canvas) = 0;
    // After a rewrite: all of the canvas outside the box x, y, w, h (from
    // the top left) is clear, so a renderer may draw only the box.
    virtual void canvasContent(Texture& canvas, int x, int y, int w, int h) {
        (void)canvas, (void)x, (void)y, (void)w, (void)h;
    }
};

}  // namespace eng
