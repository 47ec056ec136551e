// Packing a frame into runs, composing it onto a canvas, and choosing the
// canvas a frame is drawn through.
#include "engine/packed_frames.h"

#include <algorithm>
#include <cstring>

#include "engine/log.h"

namespace eng {

namespace {

// Clear pixels between two runs closer than this join them: a run costs
// as much as a pixel, and fewer runs compose faster.
constexpr int kJoinGap = 8;
// How often a set lets go of the canvases it needed no more of lately
// (about two seconds of frames).
constexpr std::uint64_t kTrimPasses = 120;

// Counts from 1, so no frame ever carries 0, which a slot uses to say it holds none.
std::uint64_t nextSerial() {
    static std::uint64_t serial = 0;
    return ++serial;
}

// Read as one word with memcpy, since the bytes need not be aligned for a 32-bit load. Zero means
// all four channels are zero: a pixel with no alpha but some colour left counts as not clear and
// is kept.
std::uint32_t pixelAt(const Image& image, int x, int y) {
    std::uint32_t p;
    std::memcpy(&p, &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4], 4);
    return p;
}

// Trades bytes 0 and 2 and leaves the other two, so 0x44332211 becomes 0x44112233; applying it
// twice gives the pixel back.
inline std::uint32_t swapRB(std::uint32_t p) {
    return (p & 0xFF00FF00u) | (p >> 16 & 0xFF) | (p & 0xFF) << 16;
}

}  // namespace

PackedFrame::PackedFrame(const Image& image, std::shared_ptr<FrameSet> set)
    : Texture(image.width, image.height), set_(std::move(set)), serial_(nextSerial()) {
    rowEnd_.reserve(static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        int x = 0;
        while (x < image.width) {
            while (x < image.width && pixelAt(image, x, y) == 0) ++x;
            if (x == image.width) break;
            const int start = x;
            int end = x;  // one past the last pixel that is not clear
            while (x < image.width) {
                if (pixelAt(image, x, y) != 0) {
                    end = ++x;
                    continue;
                }
                int gap = x;
                while (gap < image.width && pixelAt(image, gap, y) == 0) ++gap;
                // A gap that reaches the row's edge or is 8 wide ends the run at the last solid
                // pixel. A shorter one is stepped over: solid, three clear, solid makes one run of
                // 5, its clear pixels stored too.
                if (gap == image.width || gap - x >= kJoinGap) break;
                x = gap;
            }
            // Both casts need a width of at most 0xffff, which pack() checks before it constructs
            // a frame.
            runs_.push_back({static_cast<std::uint16_t>(start), static_cast<std::uint16_t>(end - start)});
            for (int i = start; i < end; ++i) {
                const std::uint32_t p = pixelAt(image, i, y);
                pixels_.push_back(set_ && set_->bgra() ? swapRB(p) : p);
            }
            x = end;
        }
        // Pushed for empty rows too, repeating the previous end, so the vector can be indexed by
        // row.
        rowEnd_.push_back(static_cast<std::uint32_t>(runs_.size()));
    }
    pixels_.shrink_to_fit();
    runs_.shrink_to_fit();
    // The box starts inside out, so the first run sets every side; with no runs it stays that way
    // and is zeroed below.
    boxX0_ = image.width, boxY0_ = image.height;
    std::uint32_t run = 0;
    for (int y = 0; y < image.height; ++y)
        for (; run < rowEnd_[static_cast<std::size_t>(y)]; ++run) {
            boxX0_ = std::min<int>(boxX0_, runs_[run].x);
            boxX1_ = std::max<int>(boxX1_, runs_[run].x + runs_[run].length);
            boxY0_ = std::min(boxY0_, y);
            boxY1_ = y + 1;
        }
    if (boxX1_ <= boxX0_) boxX0_ = boxY0_ = boxX1_ = boxY1_ = 0;
}

// Column x lands on width - 1 - x when mirrored, so the right edge becomes the left: in a width of
// 10, columns 2 to 4 give x = 5, w = 3.
void PackedFrame::contentBox(bool mirrored, int& x, int& y, int& w, int& h) const {
    x = mirrored ? width() - boxX1_ : boxX0_;
    y = boxY0_;
    w = boxX1_ - boxX0_;
    h = boxY1_ - boxY0_;
}

std::shared_ptr<PackedFrame> PackedFrame::pack(const Image& image, std::shared_ptr<FrameSet> set) {
    // The set's canvases have its own size and compose() writes the frame's full rows, so the two
    // sizes must agree.
    if (!set || !image.valid() || image.width > 0xffff || image.width != set->width() ||
        image.height != set->height())
        return nullptr;
    auto frame = std::make_shared<PackedFrame>(image, std::move(set));
    // A 100x100 picture takes 40000 bytes: packed into 30000 it is kept, with one byte more it is
    // not.
    if (frame->packedBytes() * 4 > image.rgba.size() * 3) return nullptr;
    return frame;
}

std::size_t PackedFrame::packedBytes() const {
    return pixels_.size() * sizeof(std::uint32_t) + runs_.size() * sizeof(Run) +
           rowEnd_.size() * sizeof(std::uint32_t);
}

void PackedFrame::compose(std::uint8_t* rows, int pitch, bool mirrored, bool swap,
                          const PixelBox* stale) const {
    const int w = width();
    auto rowAt = [&](int y) {
        return reinterpret_cast<std::uint32_t*>(rows + static_cast<std::ptrdiff_t>(y) * pitch);
    };
    const PixelBox all{0, 0, w, height()};
    PixelBox clear = stale ? *stale : all;
    // The origin is clamped first, as the room left for the size depends on it; a box past the
    // edges then can't write outside the rows.
    clear.x = std::clamp(clear.x, 0, w), clear.y = std::clamp(clear.y, 0, height());
    clear.w = std::clamp(clear.w, 0, w - clear.x), clear.h = std::clamp(clear.h, 0, height() - clear.y);
    for (int y = clear.y; y < clear.y + clear.h; ++y)
        std::memset(rowAt(y) + clear.x, 0, static_cast<std::size_t>(clear.w) * 4);
    // The source pointer and the run index carry on across rows and are never reset, so runs must
    // be walked in the order the constructor stored them.
    const std::uint32_t* src = pixels_.data();
    std::uint32_t run = 0;
    for (int y = 0; y < height(); ++y) {
        std::uint32_t* row = rowAt(y);
        for (; run < rowEnd_[static_cast<std::size_t>(y)]; ++run) {
            const Run& r = runs_[run];
            if (!mirrored && !swap) {
                std::memcpy(row + r.x, src, static_cast<std::size_t>(r.length) * 4);
            } else if (!mirrored) {
                for (int i = 0; i < r.length; ++i) row[r.x + i] = swapRB(src[i]);
            } else {
                // Writes leftwards from the mirrored start: in a width of 10, a run at 2 of length
                // 3 fills columns 7, 6 and 5, the box contentBox() reports.
                std::uint32_t* out = row + (w - 1 - r.x);
                for (int i = 0; i < r.length; ++i) *out-- = swap ? swapRB(src[i]) : src[i];
            }
            src += r.length;
        }
    }
}

const Texture* PackedFrame::drawn(std::uint64_t pass, bool& mirrored) const {
    const Texture* canvas = set_->show(*this, mirrored, pass);
    // The canvas was composed already mirrored; leaving the flag set would have it flipped back
    // when drawn.
    mirrored = false;
    return canvas;
}

const Texture* FrameSet::show(const PackedFrame& frame, bool mirrored, std::uint64_t pass) {
    // Must come before any slot is picked, since it may erase slots.
    if (pass != pass_) startPass(pass);
    auto use = [&](Slot& s) {
        // Counts a canvas once a pass, however many sprites share it.
        if (s.lastPass != pass) ++usedNow_;
        s.lastPass = pass;
        return s.canvas.get();
    };
    for (auto& s : slots_)
        if (s.serial == frame.serial() && s.mirrored == mirrored) return use(s);
    // The canvas drawn longest ago, unless this pass drew it already: a
    // quad handed over this pass must keep its picture.
    Slot* pick = nullptr;
    for (auto& s : slots_)
        if (s.lastPass < pass && (!pick || s.lastPass < pick->lastPass)) pick = &s;
    if (!pick) {
        auto canvas = backend_->makeCanvas(w_, h_);
        if (!canvas) {
            if (!warned_) log().warn("No canvas of %dx%d for packed frames: they are not drawn", w_, h_);
            warned_ = true;
            return nullptr;
        }
        Slot fresh;
        fresh.canvas = std::move(canvas);
        slots_.push_back(std::move(fresh));
        pick = &slots_.back();
    }
    int pitch = 0;
    std::uint8_t* pixels = backend_->lockCanvas(*pick->canvas, pitch);
    if (!pixels) {
        // No frame matches 0, so the slot is composed anew next time; its held box stays, as those
        // pixels may still need clearing.
        pick->serial = 0;
        return nullptr;
    }
    // Where the canvas keeps its pixels, only what the last frame left needs clearing.
    const RenderBackend::CanvasForm form = backend_->canvasForm(pick->canvas.get());
    const PixelBox all{0, 0, w_, h_};
    // A new slot's held box is empty, so nothing is cleared on its first use: a canvas that keeps
    // its pixels must start out clear.
    frame.compose(pixels, pitch, mirrored, form.bgra != bgra_, form.kept ? &pick->held : &all);
    backend_->unlockCanvas(*pick->canvas);
    int bx = 0, by = 0, bw = 0, bh = 0;
    frame.contentBox(mirrored, bx, by, bw, bh);
    pick->held = {bx, by, bw, bh};
    backend_->canvasContent(*pick->canvas, bx, by, bw, bh);
    pick->serial = frame.serial();
    pick->mirrored = mirrored;
    return use(*pick);
}

void FrameSet::startPass(std::uint64_t pass) {
    // Takes in the count of the pass being left before it is reset.
    needed_ = std::max(needed_, usedNow_);
    usedNow_ = 0;
    pass_ = pass;
    if (pass - windowStart_ < kTrimPasses) return;
    // More canvases than any pass lately drew at once: the ones drawn
    // longest ago go.
    while (slots_.size() > std::max<std::size_t>(needed_, 1)) {
        auto oldest = std::min_element(slots_.begin(), slots_.end(),
                                       [](const Slot& a, const Slot& b) { return a.lastPass < b.lastPass; });
        slots_.erase(oldest);
    }
    needed_ = 0;
    windowStart_ = pass;
}

}  // namespace eng
