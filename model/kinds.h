// The creature kinds, one row a kind: what it is, what a catch of it is
// worth, which scenes let it swim, its pictures and how it faces its way.
// Every rule about a kind reads this table; a new kind is one row here plus
// its pictures.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace model {

enum class Category { None, Fish, Whale, Item };

// The scenes that release creatures, as bits of CreatureKind::releasedBy.
enum Scene : unsigned {
    kPointsScene = 1u << 0,  // PlayArea
    kTargetScene = 1u << 1,  // PlayArea1
    kMenus = 1u << 2,        // the menus' backdrop
};

// How a creature coming from the left is turned to face its way.
enum class Mirror {
    Flip,   // the picture is flipped
    Scale,  // a horizontal scale of -1, which the catch reads back
};

struct CreatureKind {
    int kind;  // 1.. in order; a creature's tag is its kind
    Category category;
    int points;            // a settled catch in the points scene; negative costs
    unsigned releasedBy;   // Scene bits; none for a kind that never swims
    const char* pictures;  // printf pattern of its numbered pictures
    int swimFrames;        // frames 1..swimFrames loop as it swims; 0 for none
    int restFrame;         // the picture it swims or drifts with
    Mirror mirror;
};

// The picture a hooked creature shows.
inline constexpr int kHookedFrame = 13;

// Every kind, lowest first.
std::span<const CreatureKind> creatureKinds();
// The row of kind, or null for a number that is no kind.
const CreatureKind* findKind(int kind);
int lastKind();

Category categoryOf(int kind);
// What one settled catch is worth in the points scene; 0 for no kind.
int catchPoints(int kind);
bool releasedBy(int kind, Scene scene);
// Kinds of a category, lowest first.
std::vector<int> kindsOf(Category category);
// Kinds a scene releases, lowest first.
std::vector<int> kindsReleasedBy(Scene scene);
// The fish the points scene releases, best paid first (lower kind first
// among equals): the bot's order of preference.
std::vector<int> fishByPoints();

// Picture names of a kind (empty for no kind).
std::string framePicture(int kind, int frame);
std::string restPicture(int kind);
std::string hookedPicture(int kind);

}  // namespace model
