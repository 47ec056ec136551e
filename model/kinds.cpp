// Owns the creature-kind table and the questions the scenes, the bot and
// the menus ask of it.
#include "model/kinds.h"

#include <algorithm>
#include <cstdio>

namespace model {

namespace {

// A mask of both play scenes; releasedBy asks for one shared bit, so a row marked kPlay answers to
// either.
constexpr unsigned kPlay = kPointsScene | kTargetScene;

// Kind 6 swims in the menus' backdrop only.
constexpr CreatureKind kKinds[] = {
    {1, Category::Fish, 10, kPlay | kMenus, "PA_Fish_1_%d.png", 12, 1, Mirror::Flip},
    {2, Category::Fish, 15, kPlay | kMenus, "PA_Fish_2_%d.png", 12, 1, Mirror::Flip},
    {3, Category::Fish, 10, kPlay | kMenus, "PA_Fish_3_%d.png", 12, 1, Mirror::Flip},
    {4, Category::Fish, 15, kPlay | kMenus, "PA_Fish_4_%d.png", 12, 1, Mirror::Flip},
    {5, Category::Fish, 15, kPlay | kMenus, "PA_Fish_5_%d.png", 12, 1, Mirror::Flip},
    {6, Category::Fish, 15, kMenus, "PA_Fish_6_%d.png", 12, 1, Mirror::Flip},
    {7, Category::Fish, 20, kPlay, "PA_Fish_7_%d.png", 12, 1, Mirror::Flip},
    {8, Category::Fish, 20, kPlay, "PA_Fish_8_%d.png", 12, 1, Mirror::Flip},
    {9, Category::Whale, -20, kPlay, "PA_Fish_9_%d.png", 12, 1, Mirror::Scale},
    {10, Category::Whale, -20, kPlay, "PA_Fish_10_%d.png", 12, 1, Mirror::Scale},
    {11, Category::Item, -10, kPlay, "PA_Fish_11_%d.png", 0, kHookedFrame, Mirror::Flip},
    {12, Category::Item, -10, kPlay, "PA_Fish_12_%d.png", 0, kHookedFrame, Mirror::Flip},
};

// The table's pattern is the format string, so each pattern needs exactly one %d: kind 3, frame 4
// gives "PA_Fish_3_4.png". A null row gives an empty name.
std::string picture(const CreatureKind* k, int frame) {
    if (!k) return {};
    char buf[64];
    std::snprintf(buf, sizeof buf, k->pictures, frame);
    return buf;
}

}  // namespace

std::span<const CreatureKind> creatureKinds() { return kKinds; }

// Looks up by position, not by the kind field: kind 9 is row 8. Rows must therefore stay in kind
// order, from 1 without gaps. 0 and 13 give null.
const CreatureKind* findKind(int kind) {
    if (kind < 1 || kind > lastKind()) return nullptr;
    return &kKinds[kind - 1];
}

int lastKind() { return static_cast<int>(std::size(kKinds)); }

Category categoryOf(int kind) {
    const CreatureKind* k = findKind(kind);
    return k ? k->category : Category::None;
}

// Negative for whales and items, so 0 means an unknown kind.
int catchPoints(int kind) {
    const CreatureKind* k = findKind(kind);
    return k ? k->points : 0;
}

bool releasedBy(int kind, Scene scene) {
    const CreatureKind* k = findKind(kind);
    return k && (k->releasedBy & scene) != 0;
}

std::vector<int> kindsOf(Category category) {
    std::vector<int> out;
    for (const auto& k : kKinds)
        if (k.category == category) out.push_back(k.kind);
    return out;
}

// Kinds come in table order; kMenus gives 1 to 6, the list menu::releaseFish draws from.
std::vector<int> kindsReleasedBy(Scene scene) {
    std::vector<int> out;
    for (const auto& k : kKinds)
        if (k.releasedBy & scene) out.push_back(k.kind);
    return out;
}

// Gives 7, 8, 2, 4, 5, 1, 3: kind 6 is left out because no play scene releases it.
std::vector<int> fishByPoints() {
    std::vector<int> out;
    for (int kind : kindsOf(Category::Fish))
        if (releasedBy(kind, kPointsScene)) out.push_back(kind);
    // Stable, so kinds of equal points keep their table order.
    std::stable_sort(out.begin(), out.end(), [](int a, int b) { return catchPoints(a) > catchPoints(b); });
    return out;
}

std::string framePicture(int kind, int frame) { return picture(findKind(kind), frame); }

// The null check must come before restFrame is read; picture's own check would be too late.
std::string restPicture(int kind) {
    const CreatureKind* k = findKind(kind);
    return k ? picture(k, k->restFrame) : std::string{};
}

// For kinds 11 and 12 this equals the rest picture.
std::string hookedPicture(int kind) { return framePicture(kind, kHookedFrame); }

}  // namespace model
