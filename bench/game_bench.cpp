// Frame cost of the real game: the play scene in its busiest steady state
// (after 60 simulated seconds: 8 fish, 2 whales, 3 items, about 10 bubbles),
// update alone and update plus draw into a 1024 x 768 software target, the
// same with the boat turned, and beside the strongest plain SDL program
// drawing the same quads, in the same run.
//   build/bench/game_bench
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/alloc_counter.h"
#include "bench/report.h"
#include "engine/engine.h"
#include "engine/sdl/sdl_internal.h"
#include "engine/sdl/sdl_platform.h"
#include "play/PlayArea.h"
#include "play/PlayLayer.h"
#include "shell/globals.h"

namespace {

// The strongest plain program's pixels against ours, for the summary.
struct PixelCheck {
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
    eng::engine().director().runWithScene(PlayArea::createScene());
    for (int i = 0; i < 60 * 60; ++i) eng::engine().frame(1.0 / 60);
}

int countKinds(int lo, int hi) {
    int n = 0;
    const eng::Node* layer = eng::engine().director().runningScene()->children()[0].get();
    for (const auto& c : layer->children())
        if (c->tag() >= lo && c->tag() <= hi) ++n;
    return n;
}

void BM_PlaySceneUpdate(benchmark::State& state) {
    bootBusyPlayScene();
    state.counters["fish"] = countKinds(1, 8);
    state.counters["whales"] = countKinds(9, 10);
    state.counters["items"] = countKinds(11, 12);
    std::uint64_t before = bench::allocations.load(), frames = 0;
    for (auto _ : state) {
        eng::engine().frame(1.0 / 60);
        ++frames;
    }
    state.counters["allocs/frame"] = static_cast<double>(bench::allocations.load() - before) / frames;
    eng::engine().shutdown();
}

void BM_PlaySceneUpdateAndDraw(benchmark::State& state) {
    bootBusyPlayScene();
    for (auto _ : state) {
        eng::engine().requestDraw();
        eng::engine().frame(1.0 / 60);
    }
    state.counters["quads"] = eng::engine().renderer().lastQuads();
    eng::engine().shutdown();
}

// The busy scene as it stands after its 60 seconds, drawn again and again:
// the same quads the raw loop below draws.
void BM_PlaySceneDraw(benchmark::State& state) {
    bootBusyPlayScene();
    auto& e = eng::engine();
    const eng::View& v = e.view();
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
    if (layer && layer->boatLayer) {
        layer->boatLayer->stopAllActions();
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

// The strongest plain SDL program on the quads of the busy scene, taken once:
// each picture converted to the target's format (ARGB8888) and scaled once to
// its size on screen (mirrored first when flipped), run-length encoded where
// it has clear pixels and is drawn plain, opaque ones copied unblended; each
// frame one surface blit a quad, a turned one as SDL's turned copy of its
// scaled picture. Placed with the engine's own design-to-pixel mapping; its
// pixels are checked against the engine's frame (counters "differing %",
// "over 5 %" and "worst").
void BM_PlaySceneStrongestSdl(benchmark::State& state) {
    bootBusyPlayScene();
    auto& e = eng::engine();
    struct Quad {
        SDL_Surface* surface = nullptr;
        SDL_Texture* turned = nullptr;
        SDL_Rect dst{};
        SDL_FRect fdst{};
        double degrees = 0;
    };
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 1024, 768, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* turner = SDL_CreateSoftwareRenderer(target);
    std::vector<Quad> quads;
    std::map<std::string, std::shared_ptr<eng::Texture>> wholePictures;
    // A copy of the whole picture, in ARGB8888.
    auto pixelsOf = [&](const eng::Node* n, const eng::Texture& t) -> SDL_Surface* {
        if (SDL_Surface* s = eng::sdl::copyPixelsOf(t)) return s;
        const auto* sprite = dynamic_cast<const eng::Sprite*>(n);
        if (!sprite) return nullptr;
        auto& whole = wholePictures[sprite->image()];
        eng::Image image;
        std::string why;
        if (!whole && eng::loadPicture(e.textures().pathOf(sprite->image()), image, why))
            whole = e.renderBackend()->makePicture(image);
        return whole ? eng::sdl::copyPixelsOf(*whole) : nullptr;
    };
    const eng::View& view = e.view();
    const eng::Affine toPixels{
        view.scaleX(), 0, 0, -view.scaleY(), view.viewport.x, view.viewport.y + view.viewport.height};
    std::function<void(const eng::Node*)> walk = [&](const eng::Node* n) {
        if (!n->visible()) return;
        const auto& ch = n->children();
        std::size_t i = 0;
        for (; i < ch.size() && ch[i]->localZ() < 0; ++i) walk(ch[i].get());
        const eng::Texture* t = n->drawTexture();
        SDL_Surface* whole = t && n->opacity() > 0 ? pixelsOf(n, *t) : nullptr;
        if (whole) {
            const eng::Affine m = toPixels * n->toWorld();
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
            SDL_Surface* from = whole;
            const auto* sprite = dynamic_cast<const eng::Sprite*>(n);
            if (from && sprite && sprite->flipX())
                for (int y = 0; y < from->h; ++y) {
                    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(from->pixels) +
                                                                 y * from->pitch);
                    std::reverse(row, row + from->w);
                }
            SDL_Surface* scaled = from && sw > 0 && sh > 0 ? SDL_CreateRGBSurfaceWithFormat(
                                                                 0, sw, sh, 32, SDL_PIXELFORMAT_ARGB8888)
                                                           : nullptr;
            if (scaled) {
                SDL_SetSurfaceBlendMode(from, SDL_BLENDMODE_NONE);
                SDL_BlitScaled(from, nullptr, scaled, nullptr);
                bool opaque = true;
                for (int y = 0; y < sh && opaque; ++y)
                    for (int x = 0; x < sw && opaque; ++x)
                        opaque = (static_cast<std::uint32_t*>(scaled->pixels)[y * scaled->pitch / 4 + x] >>
                                  24) == 255;
                const bool plain = n->opacity() == 255 && n->color() == eng::colors::kWhite;
                SDL_SetSurfaceBlendMode(
                    scaled, opaque && n->opacity() == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
                SDL_SetSurfaceColorMod(scaled, n->color().r, n->color().g, n->color().b);
                SDL_SetSurfaceAlphaMod(scaled, n->opacity());
                if (!opaque && plain) SDL_SetSurfaceRLE(scaled, 1);
                if (turned) {
                    q.turned = SDL_CreateTextureFromSurface(turner, scaled);
                    SDL_FreeSurface(scaled);
                } else {
                    q.surface = scaled;
                }
                quads.push_back(q);
            }
            if (from) SDL_FreeSurface(from);
        }
        for (; i < ch.size(); ++i) walk(ch[i].get());
    };
    walk(e.director().runningScene());
    auto drawPlain = [&] {
        SDL_FillRect(target, nullptr, 0xFF000000u);
        for (auto& q : quads) {
            if (q.surface) {
                SDL_Rect d = q.dst;
                SDL_BlitSurface(q.surface, nullptr, target, &d);
            } else if (q.turned) {
                SDL_RenderCopyExF(turner, q.turned, nullptr, &q.fdst, q.degrees, nullptr, SDL_FLIP_NONE);
                SDL_RenderFlush(turner);
            }
        }
    };
    for (auto _ : state) drawPlain();
    // Its pixels against the engine's frame of the same scene.
    drawPlain();
    e.renderer().setDesign(view.design, view.frameWidth, view.frameHeight, view.viewport);
    e.renderer().drawScene(e.director().runningScene());
    const eng::Image ours = e.renderBackend()->readPixels();
    long differing = 0, over5 = 0;
    int worst = 0;
    for (int y = 0; y < 768 && ours.valid(); ++y)
        for (int x = 0; x < 1024; ++x) {
            const std::uint32_t p = static_cast<std::uint32_t*>(target->pixels)[y * target->pitch / 4 + x];
            const int plain[3] = {static_cast<int>(p >> 16 & 255), static_cast<int>(p >> 8 & 255),
                                  static_cast<int>(p & 255)};
            int most = 0;
            for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(plain[c] - ours.at(x, y, c)));
            differing += most > 0;
            over5 += most > 5;
            worst = std::max(worst, most);
        }
    state.counters["quads"] = static_cast<double>(quads.size());
    state.counters["differing %"] = 100.0 * differing / (1024.0 * 768);
    state.counters["over 5 %"] = 100.0 * over5 / (1024.0 * 768);
    state.counters["worst"] = worst;
    pixelCheck = {100.0 * differing / (1024.0 * 768), 100.0 * over5 / (1024.0 * 768), worst};
    for (auto& q : quads) {
        if (q.surface) SDL_FreeSurface(q.surface);
        if (q.turned) SDL_DestroyTexture(q.turned);
    }
    SDL_DestroyRenderer(turner);
    SDL_FreeSurface(target);
    wholePictures.clear();
    e.shutdown();
}

BENCHMARK(BM_PlaySceneUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlaySceneUpdateAndDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlaySceneDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlaySceneBoatTurned)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlaySceneStrongestSdl)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    eng::sdl::install();
    auto cpu = bench::runAll(argc, argv);
    double upd = cpu["BM_PlaySceneUpdate"], both = cpu["BM_PlaySceneUpdateAndDraw"],
           draw = cpu["BM_PlaySceneDraw"], plain = cpu["BM_PlaySceneStrongestSdl"],
           turned = cpu["BM_PlaySceneBoatTurned"];
    if (draw > 0 && plain > 0)
        std::printf(
            "\nplay scene: update %.1f us (aim < 50), update+draw %.1f us; draw %.1f us, the strongest plain "
            "SDL program %.1f us on the same quads, ratio %.2f (aim <= 1.5)\n",
            upd, both, draw, plain, draw / plain);
    if (pixelCheck.differing >= 0)
        std::printf(
            "its pixels against ours: %.3f %% differ, %.4f %% by more than 5 levels (aim <= 0.04), at most "
            "%d\n",
            pixelCheck.differing, pixelCheck.over5, pixelCheck.worst);
    if (draw > 0 && turned > 0)
        std::printf("boat turned: %.1f us, ratio to the level frame %.2f (aim <= 1.5)\n", turned,
                    turned / draw);
    return 0;
}
