// Frame cost of the engine: 500 sprites with running actions, updated and
// drawn into a 1024 x 768 software target, beside a raw SDL loop drawing
// the same quads. Prints both, their ratio and the heap allocations a
// steady-state frame makes.
//   build/engine_bench [--benchmark_min_time=2]
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "bench/alloc_counter.h"
#include "bench/report.h"
#include "engine/engine.h"
#include "engine/sdl/sdl_internal.h"
#include "engine/sdl/sdl_platform.h"

namespace {

constexpr int kSprites = 500;
const char* kPictures[] = {"PA_Fish_1_1.png", "PA_Fish_2_1.png", "PA_Fish_3_1.png", "PA_Fish_4_1.png"};

struct World {
    std::vector<eng::Sprite*> sprites;
};

World buildWorld() {
    World w;
    auto scene = eng::Scene::create();
    for (int i = 0; i < kSprites; ++i) {
        // Grouped by picture, as a scene's creatures mostly are.
        auto s = eng::Sprite::create(kPictures[i * 4 / kSprites]);
        s->setPosition(static_cast<float>((i * 37) % 1024), static_cast<float>((i * 53) % 768));
        s->setRotation(static_cast<float>(i % 30));
        s->runAction(eng::act::forever(
            eng::act::seq(eng::act::moveBy(2.0, {40, 10}), eng::act::moveBy(2.0, {-40, -10}))));
        s->runAction(
            eng::act::forever(eng::act::seq(eng::act::rotateTo(1.5, 20), eng::act::rotateTo(1.5, -20))));
        w.sprites.push_back(scene->add(std::move(s)));
    }
    eng::engine().director().runWithScene(std::move(scene));
    return w;
}

void bootHeadless() {
    eng::Options o;
    o.headless = true;
    o.dataDir = "/tmp/qm-bench/";
    o.assetDir = QM_SOURCE_DIR "/assets/";
    o.echoLog = false;
    eng::engine().boot(o);
}

void BM_EngineUpdate(benchmark::State& state) {
    bootHeadless();
    buildWorld();
    for (int i = 0; i < 120; ++i) eng::engine().frame(1.0 / 60);
    std::uint64_t before = bench::allocations.load();
    std::uint64_t frames = 0;
    for (auto _ : state) {
        eng::engine().frame(1.0 / 60);
        ++frames;
    }
    state.counters["allocs/frame"] = static_cast<double>(bench::allocations.load() - before) / frames;
    state.counters["ns/node"] = benchmark::Counter(
        kSprites, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    eng::engine().shutdown();
}

void BM_EngineUpdateAndDraw(benchmark::State& state) {
    bootHeadless();
    buildWorld();
    for (int i = 0; i < 10; ++i) {
        eng::engine().requestDraw();
        eng::engine().frame(1.0 / 60);
    }
    std::uint64_t before = bench::allocations.load();
    std::uint64_t frames = 0;
    for (auto _ : state) {
        eng::engine().requestDraw();
        eng::engine().frame(1.0 / 60);
        ++frames;
    }
    state.counters["allocs/frame"] = static_cast<double>(bench::allocations.load() - before) / frames;
    eng::engine().shutdown();
}

// The same quads with nothing in between, positions stepped by hand, the
// fastest way SDL draws them right: one turned copy of the whole picture
// each, but triangles for one whose turned box crosses the output's edge,
// which the software renderer's turned copy misplaces.
void BM_RawSdl(benchmark::State& state) {
    bootHeadless();
    SDL_Renderer* r = eng::sdl::rendererOf(*eng::engine().renderBackend());
    std::vector<std::shared_ptr<eng::Texture>> tex;
    for (const char* p : kPictures) tex.push_back(eng::engine().textures().get(p));
    struct Q {
        float x, y, rot;
        int t;
    };
    std::vector<Q> qs;
    for (int i = 0; i < kSprites; ++i)
        qs.push_back({static_cast<float>((i * 37) % 1024), static_cast<float>((i * 53) % 768),
                      static_cast<float>(i % 30), i * 4 / kSprites});
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    double t = 0;
    for (auto _ : state) {
        t += 1.0 / 60;
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        for (auto& q : qs) {
            const float dx = static_cast<float>(std::sin(t)) * 20.0f;
            const double degrees = q.rot + t;
            const float rot = static_cast<float>(degrees) * 0.0174533f, c = std::cos(rot), s = std::sin(rot);
            const float w = static_cast<float>(tex[q.t]->width()), h = static_cast<float>(tex[q.t]->height());
            // Centred on the sprite's position (design y up, pixels y down), turned clockwise about it.
            const float px = q.x + dx, py = 768 - q.y;
            const float ex = std::fabs(c) * w / 2 + std::fabs(s) * h / 2,
                        ey = std::fabs(s) * w / 2 + std::fabs(c) * h / 2;
            SDL_Texture* sdlTex = eng::sdl::textureOf(*tex[q.t]);
            if (px - ex >= 0 && py - ey >= 0 && px + ex <= 1024 && py + ey <= 768) {
                const SDL_FRect dst{px - w / 2, py - h / 2, w, h};
                SDL_RenderCopyExF(r, sdlTex, nullptr, &dst, degrees, nullptr, SDL_FLIP_NONE);
                continue;
            }
            SDL_Vertex v[4];
            const float cx[4] = {-w / 2, w / 2, w / 2, -w / 2}, cy[4] = {-h / 2, -h / 2, h / 2, h / 2};
            const float uu[4] = {0, 1, 1, 0}, vv[4] = {0, 0, 1, 1};
            for (int k = 0; k < 4; ++k)
                v[k] = {{px + c * cx[k] - s * cy[k], py + s * cx[k] + c * cy[k]},
                        {255, 255, 255, 255},
                        {uu[k], vv[k]}};
            SDL_RenderGeometry(r, sdlTex, v, 4, idx, 6);
        }
    }
    tex.clear();
    eng::engine().shutdown();
}

BENCHMARK(BM_EngineUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineUpdateAndDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawSdl)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    eng::sdl::install();
    auto cpu = bench::runAll(argc, argv);
    double ours = cpu["BM_EngineUpdateAndDraw"], raw = cpu["BM_RawSdl"];
    if (ours > 0 && raw > 0)
        std::printf(
            "\nupdate+draw %.1f us, raw SDL %.1f us, ratio %.3f (aim <= 1.15); update %.3f us/node (aim < "
            "1)\n",
            ours, raw, ours / raw, cpu["BM_EngineUpdate"] / kSprites);
    return 0;
}
