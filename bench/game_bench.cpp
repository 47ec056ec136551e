// Frame cost of the real game: the play scene in its busiest steady state
// (after 60 simulated seconds: 8 fish, 2 whales, 3 items, about 10 bubbles),
// update alone and update plus draw into a 1024 x 768 software target,
// beside a raw SDL loop drawing the same quads the fastest way, in the same run.
//   build/bench/game_bench
#include <SDL.h>
#include <benchmark/benchmark.h>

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
#include "shell/globals.h"

namespace {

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

// The quads of the busy scene, taken once, drawn by hand each iteration
// the fastest way SDL offers: one copy of the whole picture per quad (turned
// about its centre when it is turned; a skew too small to see counts as a
// turn, as the engine counts it), triangles only for a visible skew. Placed
// with the engine's own design-to-pixel mapping, so both draw the same pixels;
// a flipped picture is drawn unflipped, which costs what a mirrored copy does;
// a picture without alpha is copied unblended, as SDL makes its texture.
void BM_PlaySceneRawSdl(benchmark::State& state) {
    bootBusyPlayScene();
    struct Quad {
        SDL_Texture* tex;
        SDL_FRect dst;
        double angle;
        std::uint8_t alpha;
        bool skewed;
        bool opaque;
        SDL_Vertex v[4];
    };
    std::vector<Quad> quads;
    // A packed frame is drawn from its whole picture, as a plain program holds it.
    std::map<std::string, std::shared_ptr<eng::Texture>> wholePictures;
    auto wholeOf = [&](const eng::Node* n, const eng::Texture& t) -> SDL_Texture* {
        if (SDL_Texture* tex = eng::sdl::textureOf(t)) return tex;
        const auto* sprite = dynamic_cast<const eng::Sprite*>(n);
        if (!sprite) return nullptr;
        auto& whole = wholePictures[sprite->image()];
        if (!whole) whole = eng::engine().platform()->loadTexture(eng::engine().textures().pathOf(sprite->image()));
        return whole ? eng::sdl::textureOf(*whole) : nullptr;
    };
    const eng::View& view = eng::engine().view();
    const eng::Affine toPixels{view.scaleX(), 0, 0, -view.scaleY(), view.viewport.x,
                               view.viewport.y + view.viewport.height};
    // Drawing order as the engine's: negative z, the node, the rest.
    std::function<void(const eng::Node*)> walk = [&](const eng::Node* n) {
        if (!n->visible()) return;
        const auto& ch = n->children();
        std::size_t i = 0;
        for (; i < ch.size() && ch[i]->localZ() < 0; ++i) walk(ch[i].get());
        const eng::Texture* t = n->drawTexture();
        SDL_Texture* tex = t && n->opacity() > 0 ? wholeOf(n, *t) : nullptr;
        if (tex) {
            eng::Affine m = toPixels * n->toWorld();
            eng::Size s = n->contentSize();
            std::uint32_t format = 0;
            SDL_QueryTexture(tex, &format, nullptr, nullptr, nullptr);
            Quad q{tex, {}, 0, n->opacity(), false, !SDL_ISPIXELFORMAT_ALPHA(format), {}};
            eng::Vec2 c[4] = {{0, 0}, {s.width, 0}, {s.width, s.height}, {0, s.height}};
            float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
            for (int k = 0; k < 4; ++k) {
                eng::Vec2 p = m.apply(c[k]);
                q.v[k] = {{p.x, p.y}, {255, 255, 255, n->opacity()}, {uv[k][0], uv[k][1]}};
            }
            const float sx = std::hypot(m.a, m.b), sy = std::hypot(m.c, m.d);
            const float w = sx * s.width, h = sy * s.height;
            const float xAngle = std::atan2(m.b, m.a), yAngle = std::atan2(-m.d, -m.c);
            const float skew = std::remainder(yAngle - 1.5707964f - xAngle, 6.2831855f);
            const float halfDiagonal = 0.5f * std::hypot(w, h);
            q.skewed = std::fabs(skew) * 0.5f * halfDiagonal > 0.35f;
            const eng::Vec2 centre = m.apply({0.5f * s.width, 0.5f * s.height});
            q.dst = {centre.x - 0.5f * w, centre.y - 0.5f * h, w, h};
            q.angle = std::remainder(xAngle + 0.5f * skew, 6.2831855f) * 57.29577951308232;
            quads.push_back(q);
        }
        for (; i < ch.size(); ++i) walk(ch[i].get());
    };
    walk(eng::engine().director().runningScene());
    SDL_Renderer* r = eng::sdl::rendererOf(*eng::engine().platform());
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    for (auto _ : state) {
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        for (const auto& q : quads) {
            if (q.skewed) {
                SDL_SetTextureAlphaMod(q.tex, 255);
                SDL_RenderGeometry(r, q.tex, q.v, 4, idx, 6);
                continue;
            }
            SDL_SetTextureAlphaMod(q.tex, q.alpha);
            // As SDL makes a picture without alpha: copied, not blended.
            SDL_SetTextureBlendMode(q.tex, q.opaque && q.alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            if (std::fabs(q.angle) < 1e-3) SDL_RenderCopyF(r, q.tex, nullptr, &q.dst);
            else SDL_RenderCopyExF(r, q.tex, nullptr, &q.dst, q.angle, nullptr, SDL_FLIP_NONE);
        }
        for (const auto& q : quads) {
            SDL_SetTextureAlphaMod(q.tex, 255);
            SDL_SetTextureBlendMode(q.tex, SDL_BLENDMODE_BLEND);
        }
    }
    state.counters["quads"] = static_cast<double>(quads.size());
    eng::engine().shutdown();
}

BENCHMARK(BM_PlaySceneUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlaySceneUpdateAndDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlaySceneDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlaySceneRawSdl)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    eng::sdl::install();
    auto cpu = bench::runAll(argc, argv);
    double upd = cpu["BM_PlaySceneUpdate"], both = cpu["BM_PlaySceneUpdateAndDraw"],
           draw = cpu["BM_PlaySceneDraw"], raw = cpu["BM_PlaySceneRawSdl"];
    if (draw > 0 && raw > 0)
        std::printf("\nplay scene: update %.1f us (aim < 50), update+draw %.1f us; draw %.1f us, raw SDL %.1f us "
                    "drawing the same quads, ratio %.3f (aim <= 1.1)\n",
                    upd, both, draw, raw, draw / raw);
    return 0;
}
