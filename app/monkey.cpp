/*
 * Feeds the running game random taps, back keys, background trips and reward callbacks while
 * watching it for problems, and turns the tally into the run's exit result. Parsing the option
 * sets a flag on the one shared Monkey; the launch hook then adds a frame hook that calls step().
 * Each step does its checks and any due return to the foreground first, then offers the frame to
 * the play bot, and rolls for random input last, so the early returns skip no check.
 */
#include "app/monkey.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "bridge/KorvoBridge.h"
#include "engine/engine.h"
#include "engine/main_queue.h"
#include "engine/runner.h"
#include "play/PlayArea.h"
#include "play/PlayArea1.h"
#include "play/autoplay.h"
#include "shell/asset_names.h"
#include "shell/globals.h"

namespace {

using eng::engine;

// Longest stretch input may stay off: the main screen's play sequence
// (4.8 s and a 1 s fade) is the longest legitimate one.
constexpr double kMaxInputOff = 10.0;
// Nodes a scene may hold, wave-strip copies aside.
constexpr int kMaxNodes = 600;

struct Monkey {
    bool on = false;
    // Engine time before which no random input is made; the first second is left alone.
    double nextAct = 1.0;
    double offFor = 0.0;  // running time with input off; time in the background doesn't count
    double lastT = 0.0;
    double nextCount = 1.0;
    // When to send the Foreground event; negative while no background trip is pending.
    double foregroundAt = -1.0;
    int maxNodes = 0;
    int violations = 0;
    long taps = 0, backs = 0, rewards = 0, lifecycles = 0;
    // Refilled by each tap. The pointers aren't owned and may dangle once the scene changes, so
    // they are read only within that tap.
    std::vector<const eng::Node*> sprites;
    Autoplay bot;

    void violation(const char* what) {
        ++violations;
        eng::log().write("Monkey: %s", what);
    }

    // A copy is a strip sprite whose parent shows the strip too; the parent itself still counts as
    // a normal node.
    static bool isWaveCopy(const eng::Node* n) {
        auto* s = dynamic_cast<const eng::Sprite*>(n);
        auto* p = n->parent() ? dynamic_cast<const eng::Sprite*>(n->parent()) : nullptr;
        return s && p && s->image() == kFrontWaveStrip && p->image() == kFrontWaveStrip;
    }

    int count(const eng::Node* n) {
        if (isWaveCopy(n)) return 0;
        int c = 1;
        for (const auto& ch : n->children()) c += count(ch.get());
        return c;
    }

    // A hidden node hides its whole subtree. A sprite 600 or wider is not a target, but its
    // children are still visited.
    void collectSprites(const eng::Node* n) {
        if (!n->visible()) return;
        if (dynamic_cast<const eng::Sprite*>(n) && !isWaveCopy(n) && n->contentSize().width < 600)
            sprites.push_back(n);
        for (const auto& ch : n->children()) collectSprites(ch.get());
    }

    static void pushTouch(eng::InputEvent::Kind k, eng::Vec2 p) { engine().pushTouch(k, p); }

    static void push(eng::InputEvent::Kind k, eng::KeyCode key = eng::KeyCode::Unknown) {
        engine().pushEvent(k, key);
    }

    static bool exitDialogOpen(const eng::Scene* s) {
        return s && !s->children().empty() && s->children()[0]->childByTag(2373) != nullptr;
    }

    // Aims at a random point, or in 60% of cases, when there are sprites, at the centre of one of
    // them. A tap dropped for the quit dialog isn't counted.
    void tap(eng::Random& r, eng::Scene* scene) {
        eng::Vec2 p{static_cast<float>(r.uniform() * 1024), static_cast<float>(r.uniform() * 768)};
        sprites.clear();
        if (scene) collectSprites(scene);
        if (!sprites.empty() && r.uniform() < 0.6) {
            const eng::Node* n = sprites[r.next() % sprites.size()];
            eng::Size sz = n->contentSize();
            p = n->toWorldSpace({sz.width / 2, sz.height / 2});
        }
        // Yes on the quit dialog would end the soak early.
        if (exitDialogOpen(scene) && p.x > 280 && p.x < 500 && p.y > 210 && p.y < 330) return;
        ++taps;
        pushTouch(eng::InputEvent::Kind::TouchDown, p);
        // Lifted a frame later, as a finger is.
        eng::runOnMainThread([p] { pushTouch(eng::InputEvent::Kind::TouchUp, p); });
    }

    static void callbackFromThread(const char* name) {
        if (const ExportedCallback* cb = findExportedCallback(name)) callFromNewThread(*cb);
    }

    void step() {
        auto& e = engine();
        double t = e.time();
        double dt = t - lastT;
        lastT = t;
        // While paused nothing can switch input back on; what was pending
        // carries on after the foreground.
        if (!e.events().enabled()) {
            if (!e.director().paused()) offFor += dt;
            if (offFor > kMaxInputOff) {
                violation("input has been off for too long");
                // Starting again from zero reports a long lock once per stretch, not once a frame:
                // 25 s off gives two violations.
                offFor = 0;
            }
        } else {
            offFor = 0;
        }
        eng::Scene* scene = e.director().runningScene();
        // The count walks the whole tree, so it is made about once a second.
        if (t >= nextCount) {
            nextCount = t + 1.0;
            int n = scene ? count(scene) : 0;
            maxNodes = std::max(maxNodes, n);
            if (n > kMaxNodes) violation("a scene holds too many nodes");
        }
        // Comes before the bot and the waiting checks, which could otherwise return first and
        // leave the app in the background.
        if (foregroundAt >= 0 && t >= foregroundAt) {
            foregroundAt = -1;
            push(eng::InputEvent::Kind::Foreground);
        }
        std::string cls = scene ? scene->className() : "";
        bool playing = cls == PlayArea::kClassName || cls == PlayArea1::kClassName;
        if (playing && bot.step()) return;
        if (t < nextAct || foregroundAt >= 0) return;
        eng::Random& r = eng::rng(eng::Stream::Bot);
        // The next action comes 0.2 to 2.2 s later in play, 0.2 to 1 s elsewhere.
        nextAct = t + 0.2 + r.uniform() * (playing ? 2.0 : 0.8);
        double roll = r.uniform();
        // The limits are cumulative. In play: 30% taps, 48% back, 3% background, 6% reward, 2% no
        // reward, 11% nothing. Elsewhere taps take 70% and back 8%.
        if (roll < (playing ? 0.30 : 0.70)) {
            tap(r, scene);
        } else if (roll < 0.78) {
            ++backs;
            push(eng::InputEvent::Kind::KeyDown, eng::KeyCode::Back);
            push(eng::InputEvent::Kind::KeyUp, eng::KeyCode::Back);
        } else if (roll < 0.81) {
            ++lifecycles;
            push(eng::InputEvent::Kind::Background);
            foregroundAt = t + 0.5 + r.uniform() * 2.5;
        } else if (roll < 0.87) {
            ++rewards;
            callbackFromThread(kGiveRewardCallback);
        } else if (roll < 0.89) {
            ++rewards;
            callbackFromThread(kNoRewardCallback);
        }
    }

    // Gives 3 when there was any violation, otherwise 0. Lost unlocks add one violation however
    // many there are.
    int finish() {
        auto& e = engine();
        // Every unlock the run made must be in the file, as a fresh start reads it.
        eng::Settings disk;
        // Read into a separate object, so values held only in memory can't hide a missing save.
        disk.load(e.writablePath());
        int lost = 0, unlocked = 0;
        for (const auto& [k, v] : e.settings().entries()) {
            const bool* on = std::get_if<bool>(&v);
            if (model::isUnlockKey(k) && on && *on) {
                ++unlocked;
                if (!disk.getBool(k, false)) ++lost;
            }
        }
        if (lost) violation("an unlocked level is missing from the settings file");
        eng::log().write(
            "Monkey: %ld taps, %ld backs, %ld rewards, %ld trips to the background; "
            "%d levels unlocked; largest scene %d nodes; %d problems",
            taps, backs, rewards, lifecycles, unlocked, maxNodes, violations);
        std::fprintf(stderr, "monkey: %d levels unlocked, largest scene %d nodes, %d problems\n", unlocked,
                     maxNodes, violations);
        return violations ? 3 : 0;
    }
};

Monkey& monkey() {
    static Monkey m;
    return m;
}

}  // namespace

void monkey_register_runner_hooks() {
    eng::runner::registerOption({"monkey", "Random input over the whole app, with soak checks", true,
                                 [](const std::string&, std::string&) {
                                     monkey().on = true;
                                     return true;
                                 }});
    eng::runner::onLaunched([] {
        // Tested at launch, after the options are read; without the option no frame hook is added.
        if (!monkey().on) return;
        engine().addFrameHook([] { monkey().step(); });
    });
    eng::runner::onExit([] { return monkey().on ? monkey().finish() : 0; });
}
