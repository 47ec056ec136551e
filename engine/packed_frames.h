// Animation frames kept packed, as texture packers trim them: a frame holds
// only its pixels that are not clear, in runs along each row, and is drawn
// through a canvas of the full size that its set composes it into when the
// frame a sprite shows changes. The frames of an animation take turns on a
// sprite, so a set needs one canvas per frame on screen at once, not one
// picture per frame. The canvas keeps the frame's size, anchor and every
// pixel, so it draws exactly as the whole picture would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render_backend.h"

namespace eng {

class FrameSet;

// A box of pixels from the top left.
struct PixelBox {
    int x = 0, y = 0, w = 0, h = 0;
};

class PackedFrame final : public Texture {
public:
    // Packs the picture's pixels; null when packing would not save a
    // quarter of its size (a picture mostly opaque stays a plain texture).
    static std::shared_ptr<PackedFrame> pack(const Image& image, std::shared_ptr<FrameSet> set);
    PackedFrame(const Image& image, std::shared_ptr<FrameSet> set);

    const Texture* drawn(std::uint64_t pass, bool& mirrored) const override;
    // Writes the frame into w x h rows `pitch` bytes apart, mirrored left
    // to right when asked, in the order its set packs in (RGBA8, or BGRA8
    // for a renderer that keeps that order), the other when `swap`. Only
    // `stale` (all of the rows when null) may hold an earlier frame's pixels:
    // it is cleared, the rest is clear already.
    void compose(std::uint8_t* rows, int pitch, bool mirrored, bool swap = false,
                 const PixelBox* stale = nullptr) const;
    // The box (from the top left) outside which the frame is clear, as
    // composed, mirrored or not.
    void contentBox(bool mirrored, int& x, int& y, int& w, int& h) const;
    // Bytes the packed pixels and their runs take.
    std::size_t packedBytes() const;
    // Tells frames apart for the set's canvases, even at a reused address.
    std::uint64_t serial() const { return serial_; }
    const FrameSet& set() const { return *set_; }

private:
    struct Run {
        std::uint16_t x = 0;
        std::uint16_t length = 0;
    };
    std::vector<std::uint32_t> pixels_;  // the runs' pixels, row by row
    std::vector<Run> runs_;              // row by row, left to right
    std::vector<std::uint32_t> rowEnd_;  // runs_ of row y end at rowEnd_[y]
    std::shared_ptr<FrameSet> set_;
    std::uint64_t serial_ = 0;
    int boxX0_ = 0, boxY0_ = 0, boxX1_ = 0, boxY1_ = 0;  // around the runs
};

// The canvases one animation's frames are drawn through, all of one size.
class FrameSet {
public:
    FrameSet(RenderBackend& backend, int w, int h)
        : backend_(&backend), w_(w), h_(h), bgra_(backend.canvasForm(nullptr).bgra) {}
    int width() const { return w_; }
    // Its frames are packed as BGRA8, not RGBA8.
    bool bgra() const { return bgra_; }
    int height() const { return h_; }
    // A canvas holding the frame for draw pass `pass`: the one that holds it
    // already, else one no sprite drew in this pass, recomposed, else a new
    // one. Every so often the set keeps only as many canvases as the most
    // it drew in one pass meanwhile.
    const Texture* show(const PackedFrame& frame, bool mirrored, std::uint64_t pass);
    std::size_t canvases() const { return slots_.size(); }
    // The drawing surface was lost: every canvas goes, and is made again
    // when a frame is next shown.
    void dropCanvases() { slots_.clear(); }

private:
    struct Slot {
        std::shared_ptr<Texture> canvas;
        std::uint64_t serial = 0;  // the frame it holds, 0 for none
        bool mirrored = false;
        std::uint64_t lastPass = 0;
        PixelBox held;  // outside it the canvas is clear
    };
    void startPass(std::uint64_t pass);
    RenderBackend* backend_ = nullptr;
    int w_ = 0;
    int h_ = 0;
    bool bgra_ = false;
    std::vector<Slot> slots_;
    std::uint64_t pass_ = 0;   // the pass frames were last shown in
    std::size_t usedNow_ = 0;  // canvases drawn in it so far
    std::size_t needed_ = 0;   // the most drawn in one pass since windowStart_
    std::uint64_t windowStart_ = 0;
    bool warned_ = false;
};

}  // namespace eng
