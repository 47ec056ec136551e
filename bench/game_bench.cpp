// Frame cost of the real game: the play scene in its busiest steady state
// (after 60 simulated seconds: 8 fish, 2 whales, 3 items, about 10 bubbles),
// update alone and update plus draw into a 1024 x 768 software target, the
// same with the boat turned, and beside the strongest plain SDL program
// drawing the same quads, in the same run.
//   build/bench/game_bench
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "bench/alloc_counter.h"
#include "bench/report.h"
#include "engine/engine.h"
#include "engine/sdl/blend.h"
#include "engine/sdl/sdl_internal.h"
#include "engine/sdl/sdl_platform.h"
#include "menus/LevelScreen.h"
#include "play/PlayArea.h"
#include "play/PlayLayer.h"
#include "shell/globals.h"

namespace {

// The strongest plain program's pixels against ours, for the summary.
struct PixelCheck {
    // Percentages of all pixels. The negative start means no comparison has run, and main then
    // prints no pixel line.
    double differing = -1, over5 = 0;
    int worst = 0;
} pixelCheck;

void bootBusyPlayScene() {
    eng::Options o;
    o.headless = true;
    o.dataDir = "/tmp/qm-bench/";
    o.assetDir = QM_SOURCE_DIR "/assets/";
    o.echoLog = false;
    eng::engine().boot(o);
    play::packSeaFrames(eng::engine().textures());  // as start-up does
    resetGlobals();
    wideLayout = true;
    wideOffset = 120;
    eng::engine().director().runWithScene(PlayArea::createScene({model::kEasy, 1}));
    for (int i = 0; i < 60 * 60; ++i) eng::engine().frame(1.0 / 60);
}

// Frames timed in the animated benchmarks: from 60 s to 64 s of the level.
constexpr int kFrames = 240;

// Page faults so far: a mapping made and unmade in a frame shows here.
long minorFaults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

// Counts the play layer's direct children whose tag lies in lo to hi, both ends included. Needs a
// running scene with at least one child, which is taken as the play layer.
int countKinds(int lo, int hi) {
    int n = 0;
    const eng::Node* layer = eng::engine().director().runningScene()->children()[0].get();
    for (const auto& c : layer->children())
        if (c->tag() >= lo && c->tag() <= hi) ++n;
    return n;
}

void BM_PlaySceneUpdate(benchmark::State& state) {
    bootBusyPlayScene();
    // Counted before the timed loop, because the scene keeps moving while it is measured.
    state.counters["fish"] = countKinds(1, 8);
    state.counters["whales"] = countKinds(9, 10);
    state.counters["items"] = countKinds(11, 12);
    // Read after the boot, so loading and the simulated minute don't count as frame allocations.
    std::uint64_t before = bench::allocations.load(), frames = 0;
    for (auto _ : state) {
        eng::engine().frame(1.0 / 60);
        ++frames;
    }
    state.counters["allocs/frame"] = static_cast<double>(bench::allocations.load() - before) / frames;
    eng::engine().shutdown();
}

// The animated busy frame: update, canvases recomposed, changed frames,
// drawn; a fixed number of frames from the same scene time, so the figure
// does not follow the iteration count the library would pick.
void BM_PlaySceneUpdateAndDraw(benchmark::State& state) {
    bootBusyPlayScene();
    const long faults = minorFaults();
    for (auto _ : state) {
        eng::engine().requestDraw();
        eng::engine().frame(1.0 / 60);
    }
    state.counters["faults/frame"] = static_cast<double>(minorFaults() - faults) / state.iterations();
    state.counters["quads"] = eng::engine().renderer().lastQuads();
    eng::engine().shutdown();
}

// The busy scene as it stands after its 60 seconds, drawn again and again:
// the same quads the raw loop below draws.
void BM_PlaySceneDraw(benchmark::State& state) {
    bootBusyPlayScene();
    auto& e = eng::engine();
    const eng::View& v = e.view();
    // Goes straight to the renderer without running a frame, so no action or spawn changes the
    // scene between draws.
    auto draw = [&] {
        e.renderer().setDesign(v.design, v.frameWidth, v.frameHeight, v.viewport);
        e.renderer().drawScene(e.director().runningScene());
        e.renderer().present();
    };
    draw();  // the first draw makes mirrors and canvases
    std::uint64_t before = bench::allocations.load(), frames = 0;
    for (auto _ : state) {
        draw();
        ++frames;
    }
    state.counters["allocs/frame"] = static_cast<double>(bench::allocations.load() - before) / frames;
    state.counters["quads"] = e.renderer().lastQuads();
    e.shutdown();
}

// The busy scene with the boat turned as it rocks (a turned child of the
// squeezed play layer: a skew), drawn again and again.
void BM_PlaySceneBoatTurned(benchmark::State& state) {
    bootBusyPlayScene();
    auto& e = eng::engine();
    auto* layer = dynamic_cast<play::PlayLayer*>(e.director().runningScene()->children()[0].get());
    // If the first child isn't a play layer or has no boat, nothing is turned and the level scene
    // is measured.
    if (layer && layer->boatLayer) {
        layer->boatLayer->stopAllActions();
        // No frame runs after this, so the angle stays 0.9 for each draw.
        layer->boatLayer->setRotation(0.9f);
    }
    const eng::View& v = e.view();
    auto draw = [&] {
        e.renderer().setDesign(v.design, v.frameWidth, v.frameHeight, v.viewport);
        e.renderer().drawScene(e.director().runningScene());
        e.renderer().present();
    };
    draw();
    for (auto _ : state) draw();
    e.shutdown();
}

// The strongest plain SDL program: each picture converted to the target's
// format (ARGB8888) and scaled once to each size it is drawn at (mirrored
// first when flipped), run-length encoded where it has clear pixels and is
// drawn plain, opaque ones copied unblended; each frame it places the
// scene's sprites with the engine's own design-to-pixel mapping and draws
// one surface blit a quad, a turned one as SDL's turned copy of its scaled
// picture. Its prepared pictures are kept by picture, size and flip, as a
// plain program keeps its sprite sheets at the sizes its screen needs.
class PlainProgram {
public:
    using Color = eng::Color;
    struct Quad {
        SDL_Surface* surface = nullptr;
        SDL_Texture* turned = nullptr;
        SDL_Rect dst{};
        SDL_FRect fdst{};
        double degrees = 0;
        Color color;
        std::uint8_t alpha = 255;
        bool opaque = false;
    };

    PlainProgram() {
        target = SDL_CreateRGBSurfaceWithFormat(0, 1024, 768, 32, SDL_PIXELFORMAT_ARGB8888);
        turner_ = SDL_CreateSoftwareRenderer(target);
    }
    ~PlainProgram() {
        for (auto& [k, p] : prepared_) {
            if (p.surface) SDL_FreeSurface(p.surface);
            if (p.turned) SDL_DestroyTexture(p.turned);
        }
        SDL_DestroyRenderer(turner_);
        SDL_FreeSurface(target);
    }

    // This frame's quads of the running scene, preparing pictures not seen yet.
    const std::vector<Quad>& place() {
        quads_.clear();
        auto& e = eng::engine();
        const eng::View& view = e.view();
        toPixels_ = {
            view.scaleX(), 0, 0, -view.scaleY(), view.viewport.x, view.viewport.y + view.viewport.height};
        walk(e.director().runningScene());
        return quads_;
    }
    void draw() {
        SDL_FillRect(target, nullptr, 0xFF000000u);
        for (auto& q : quads_) {
            if (q.surface) {
                SDL_SetSurfaceColorMod(q.surface, q.color.r, q.color.g, q.color.b);
                SDL_SetSurfaceAlphaMod(q.surface, q.alpha);
                SDL_Rect d = q.dst;
                SDL_BlitSurface(q.surface, nullptr, target, &d);
            } else if (q.turned) {
                SDL_SetTextureColorMod(q.turned, q.color.r, q.color.g, q.color.b);
                SDL_SetTextureAlphaMod(q.turned, q.alpha);
                SDL_RenderCopyExF(turner_, q.turned, nullptr, &q.fdst, q.degrees, nullptr, SDL_FLIP_NONE);
                SDL_RenderFlush(turner_);
            }
        }
    }
    const std::vector<Quad>& quads() const { return quads_; }
    SDL_Surface* target = nullptr;

private:
    struct Prepared {
        SDL_Surface* surface = nullptr;
        SDL_Texture* turned = nullptr;
        bool opaque = false;
    };
    using Key = std::tuple<std::string, const void*, int, int, bool, bool, bool>;

    // A copy of the whole picture, in ARGB8888.
    SDL_Surface* pixelsOf(const eng::Node* n, const eng::Texture& t) {
        if (SDL_Surface* s = eng::sdl::copyPixelsOf(t)) return s;
        const auto* sprite = dynamic_cast<const eng::Sprite*>(n);
        if (!sprite) return nullptr;
        auto& e = eng::engine();
        auto& whole = wholePictures_[sprite->image()];
        eng::Image image;
        std::string why;
        if (!whole && eng::loadPicture(sprite->image(), image, why))
            whole = e.renderBackend()->makePicture(image);
        return whole ? eng::sdl::copyPixelsOf(*whole) : nullptr;
    }

    Prepared prepare(const eng::Node* n, const eng::Texture& t, int sw, int sh, bool flip, bool turned,
                     bool plain) {
        SDL_Surface* from = pixelsOf(n, t);
        Prepared p;
        if (!from) return p;
        if (flip)
            for (int y = 0; y < from->h; ++y) {
                auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(from->pixels) +
                                                             y * from->pitch);
                std::reverse(row, row + from->w);
            }
        SDL_Surface* scaled = SDL_CreateRGBSurfaceWithFormat(0, sw, sh, 32, SDL_PIXELFORMAT_ARGB8888);
        if (scaled) {
            SDL_SetSurfaceBlendMode(from, SDL_BLENDMODE_NONE);
            SDL_BlitScaled(from, nullptr, scaled, nullptr);
            p.opaque = true;
            for (int y = 0; y < sh && p.opaque; ++y)
                for (int x = 0; x < sw && p.opaque; ++x)
                    p.opaque =
                        (static_cast<std::uint32_t*>(scaled->pixels)[y * scaled->pitch / 4 + x] >> 24) == 255;
            SDL_SetSurfaceBlendMode(scaled, SDL_BLENDMODE_BLEND);
            if (!p.opaque && plain) SDL_SetSurfaceRLE(scaled, 1);
            if (turned) {
                p.turned = SDL_CreateTextureFromSurface(turner_, scaled);
                SDL_FreeSurface(scaled);
            } else {
                p.surface = scaled;
            }
        }
        SDL_FreeSurface(from);
        return p;
    }

    void walk(const eng::Node* n) {
        if (!n->visible()) return;
        const auto& ch = n->children();
        std::size_t i = 0;
        for (; i < ch.size() && ch[i]->localZ() < 0; ++i) walk(ch[i].get());
        const eng::Texture* t = n->drawTexture();
        if (t && n->opacity() > 0) {
            const eng::Affine m = toPixels_ * n->toWorld();
            const eng::Size sz = n->contentSize();
            const float sx = std::hypot(m.a, m.b), sy = std::hypot(m.c, m.d);
            const float angle = std::atan2(m.b, m.a);
            const bool turned = std::fabs(angle) * std::hypot(sx * sz.width, sy * sz.height) > 0.5f;
            const eng::Rect box = eng::transformRect(m, {0, 0, sz.width, sz.height});
            Quad q;
            const eng::Vec2 centre = m.apply({0.5f * sz.width, 0.5f * sz.height});
            const int w = static_cast<int>(std::lround(sx * sz.width)),
                      h = static_cast<int>(std::lround(sy * sz.height));
            if (turned) {
                q.fdst = {centre.x - 0.5f * w, centre.y - 0.5f * h, static_cast<float>(w),
                          static_cast<float>(h)};
                q.degrees = angle * 57.29577951308232;
            } else {
                const int x0 = static_cast<int>(std::round(box.minX())),
                          y0 = static_cast<int>(std::round(box.minY()));
                q.dst = {x0, y0, static_cast<int>(std::round(box.maxX())) - x0,
                         static_cast<int>(std::round(box.maxY())) - y0};
            }
            const int sw = turned ? w : q.dst.w, sh = turned ? h : q.dst.h;
            const auto* sprite = dynamic_cast<const eng::Sprite*>(n);
            const bool flip = sprite && sprite->flipX();
            const bool plain = n->opacity() == 255 && n->color() == eng::colors::kWhite;
            if (sw > 0 && sh > 0) {
                // A sprite's picture by its file (an animation's frame changes it);
                // a label's by its texture.
                const Key key{sprite ? sprite->image() : std::string(),
                              sprite ? nullptr : t,
                              sw,
                              sh,
                              flip,
                              turned,
                              plain};
                auto it = prepared_.find(key);
                if (it == prepared_.end())
                    it = prepared_.emplace(key, prepare(n, *t, sw, sh, flip, turned, plain)).first;
                const Prepared& p = it->second;
                q.surface = p.surface;
                q.turned = p.turned;
                q.opaque = p.opaque;
                q.color = n->color();
                q.alpha = n->opacity();
                if (q.surface)
                    SDL_SetSurfaceBlendMode(
                        q.surface, p.opaque && q.alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
                if (q.surface || q.turned) quads_.push_back(q);
            }
        }
        for (; i < ch.size(); ++i) walk(ch[i].get());
    }

    SDL_Renderer* turner_ = nullptr;
    eng::Affine toPixels_;
    std::vector<Quad> quads_;
    std::map<Key, Prepared> prepared_;
    std::map<std::string, std::shared_ptr<eng::Texture>> wholePictures_;
};

// The strongest plain program on the busy scene as it stands, drawn again
// and again; its pixels are checked against the engine's frame (counters
// "differing %", "over 5 %" and "worst").
void BM_PlaySceneStrongestSdl(benchmark::State& state) {
    bootBusyPlayScene();
    auto& e = eng::engine();
    {
        PlainProgram plain;
        plain.place();
        for (auto _ : state) {
            plain.place();
            plain.draw();
        }
        // Its pixels against the engine's frame of the same scene.
        plain.draw();
        const eng::View& view = e.view();
        e.renderer().setDesign(view.design, view.frameWidth, view.frameHeight, view.viewport);
        e.renderer().drawScene(e.director().runningScene());
        const eng::Image ours = e.renderBackend()->readPixels();
        SDL_Surface* target = plain.target;
        long differing = 0, over5 = 0;
        int worst = 0;
        for (int y = 0; y < 768 && ours.valid(); ++y)
            for (int x = 0; x < 1024; ++x) {
                const std::uint32_t p =
                    static_cast<std::uint32_t*>(target->pixels)[y * target->pitch / 4 + x];
                const int px[3] = {static_cast<int>(p >> 16 & 255), static_cast<int>(p >> 8 & 255),
                                   static_cast<int>(p & 255)};
                int most = 0;
                for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(px[c] - ours.at(x, y, c)));
                differing += most > 0;
                over5 += most > 5;
                worst = std::max(worst, most);
            }
        state.counters["quads"] = static_cast<double>(plain.quads().size());
        state.counters["differing %"] = 100.0 * differing / (1024.0 * 768);
        state.counters["over 5 %"] = 100.0 * over5 / (1024.0 * 768);
        state.counters["worst"] = worst;
        pixelCheck = {100.0 * differing / (1024.0 * 768), 100.0 * over5 / (1024.0 * 768), worst};
    }
    e.shutdown();
}

// The animated busy frame of a plain program: the same update as ours, then
// its own placing and blits. Its pictures for these frames are prepared in
// a first pass over the same frames, not timed, as a plain program would
// have them ready.
void BM_PlaySceneAnimatedPlainSdl(benchmark::State& state) {
    PlainProgram plain;
    bootBusyPlayScene();
    for (std::int64_t i = 0; i < state.max_iterations; ++i) {
        eng::engine().frame(1.0 / 60);
        plain.place();
    }
    eng::engine().shutdown();
    bootBusyPlayScene();
    const long faults = minorFaults();
    for (auto _ : state) {
        eng::engine().frame(1.0 / 60);
        plain.place();
        plain.draw();
    }
    state.counters["faults/frame"] = static_cast<double>(minorFaults() - faults) / state.iterations();
    eng::engine().shutdown();
}

// The floors on the quads of the busy scene as it stands: what no program
// drawing these pictures can go below.
//   copy: one 1024 x 768 frame copied;
//   blend: every pixel of every quad's box blended once, vector arithmetic on all;
//   least: clear runs skipped, opaque runs copied, the rest blended.
enum class Floor { Copy, Blend, Least };

void floorOf(benchmark::State& state, Floor floor) {
    bootBusyPlayScene();
    {
        PlainProgram plain;
        plain.place();
        SDL_Surface* target = plain.target;
        std::vector<std::uint32_t> frame(1024 * 768, 0xFF102030u);
        struct Span {
            std::uint32_t* dst;
            const std::uint32_t* src;
            int n;
            bool opaque;
        };
        std::vector<Span> all, least;
        std::vector<SDL_Surface*> decoded;
        for (const auto& q : plain.quads()) {
            SDL_Surface* s = q.surface;
            if (!s) continue;
            SDL_Surface* px = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);  // decoded runs
            if (!px) continue;
            decoded.push_back(px);
            SDL_Rect clip{0, 0, 1024, 768}, box = q.dst, in{};
            if (!SDL_IntersectRect(&clip, &box, &in)) continue;
            for (int y = in.y; y < in.y + in.h; ++y) {
                auto* d = static_cast<std::uint32_t*>(target->pixels) + y * target->pitch / 4;
                const auto* r = reinterpret_cast<const std::uint32_t*>(
                                    static_cast<const std::uint8_t*>(px->pixels) + (y - box.y) * px->pitch) -
                                box.x;
                all.push_back({d + in.x, r + in.x, in.w, false});
                for (int x = in.x; x < in.x + in.w;) {
                    const std::uint32_t a = r[x] >> 24;
                    int end = x + 1;
                    auto kind = [](std::uint32_t p) { return (p >> 24) == 0 ? 0 : (p >> 24) == 255 ? 1 : 2; };
                    while (end < in.x + in.w && kind(r[end]) == kind(r[x])) ++end;
                    if (a != 0) least.push_back({d + x, r + x, end - x, a == 255});
                    x = end;
                }
            }
        }
        eng::sdl::blend::Mods every;
        every.runs = false;
        const eng::sdl::blend::Mods runs{};
        for (auto _ : state) {
            switch (floor) {
                case Floor::Copy:
                    for (int y = 0; y < 768; ++y)
                        std::memcpy(static_cast<std::uint8_t*>(target->pixels) + y * target->pitch,
                                    &frame[y * 1024], 1024 * 4);
                    break;
                case Floor::Blend:
                    for (const Span& sp : all) eng::sdl::blend::blendRow(sp.dst, sp.src, sp.n, every);
                    break;
                case Floor::Least:
                    for (const Span& sp : least) {
                        if (sp.opaque)
                            std::memcpy(sp.dst, sp.src, static_cast<std::size_t>(sp.n) * 4);
                        else
                            eng::sdl::blend::blendRow(sp.dst, sp.src, sp.n, runs);
                    }
                    break;
            }
            benchmark::ClobberMemory();
        }
        for (SDL_Surface* px : decoded) SDL_FreeSurface(px);
    }
    eng::engine().shutdown();
}

void BM_FloorCopy(benchmark::State& state) { floorOf(state, Floor::Copy); }
void BM_FloorBlend(benchmark::State& state) { floorOf(state, Floor::Blend); }
void BM_FloorLeast(benchmark::State& state) { floorOf(state, Floor::Least); }

// The level grid, animated: its backdrop's fish and plants, the dark sheet
// over the sea, the buttons, drawn every frame.
void BM_GridFrame(benchmark::State& state) {
    bootBusyPlayScene();
    auto& e = eng::engine();
    e.director().replaceScene(LevelScreen::createScene());
    for (int i = 0; i < 120; ++i) e.frame(1.0 / 60);
    const long faults = minorFaults();
    for (auto _ : state) {
        e.requestDraw();
        e.frame(1.0 / 60);
    }
    state.counters["faults/frame"] = static_cast<double>(minorFaults() - faults) / state.iterations();
    e.shutdown();
}

BENCHMARK(BM_PlaySceneUpdate)->Unit(benchmark::kMicrosecond)->Iterations(kFrames);
BENCHMARK(BM_PlaySceneUpdateAndDraw)->Unit(benchmark::kMicrosecond)->Iterations(kFrames);
BENCHMARK(BM_PlaySceneAnimatedPlainSdl)->Unit(benchmark::kMicrosecond)->Iterations(kFrames);
BENCHMARK(BM_PlaySceneDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlaySceneBoatTurned)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlaySceneStrongestSdl)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridFrame)->Unit(benchmark::kMicrosecond)->Iterations(kFrames);
BENCHMARK(BM_FloorCopy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloorBlend)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloorLeast)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    eng::sdl::install();
    auto cpu = bench::runAll(argc, argv);
    auto at = [&](const char* name) { return cpu.count(name) ? cpu[name] : 0.0; };
    const double upd = at("BM_PlaySceneUpdate"), animated = at("BM_PlaySceneUpdateAndDraw"),
                 plainAnimated = at("BM_PlaySceneAnimatedPlainSdl"), draw = at("BM_PlaySceneDraw"),
                 plain = at("BM_PlaySceneStrongestSdl"), turned = at("BM_PlaySceneBoatTurned"),
                 grid = at("BM_GridFrame"), copy = at("BM_FloorCopy"), blendAll = at("BM_FloorBlend"),
                 least = at("BM_FloorLeast");
    std::printf("\nblending: %s\n", eng::sdl::blend::form());
    if (animated > 0 && plainAnimated > 0)
        std::printf(
            "animated busy frame: ours %.1f us, the plain program doing the same %.1f us, ratio %.2f (aim <= "
            "1.2)\n",
            animated, plainAnimated, animated / plainAnimated);
    if (animated > 0 && least > 0)
        std::printf(
            "floors: one frame copied %.1f us, every box pixel blended %.1f us, the least work %.1f us; the "
            "animated frame is %.2f x the least work (aim <= 2)\n",
            copy, blendAll, least, animated / least);
    if (draw > 0 && plain > 0)
        std::printf(
            "static busy frame: update %.1f us (aim < 50); draw %.1f us, the strongest plain SDL program "
            "%.1f us "
            "on the same quads, ratio %.2f (aim <= 1.5)\n",
            upd, draw, plain, draw / plain);
    if (pixelCheck.differing >= 0)
        std::printf(
            "its pixels against ours: %.3f %% differ, %.4f %% by more than 5 levels (aim <= 0.04), at most "
            "%d\n",
            pixelCheck.differing, pixelCheck.over5, pixelCheck.worst);
    if (draw > 0 && turned > 0)
        std::printf("boat turned: %.1f us, ratio to the level frame %.2f (aim <= 1.5)\n", turned,
                    turned / draw);
    if (grid > 0 && animated > 0)
        std::printf("grid frame: %.1f us, ratio to the busy level's frame %.2f (aim <= 1.15)\n", grid,
                    grid / animated);
    return 0;
}
