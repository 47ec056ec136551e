/*
 * Computes score and fish targets as linear functions of level and mode, then stores them in
 * shared globals; odd levels leave the fish target unchanged.
 */
#include "shell/levels.h"

#include "shell/globals.h"

int levelScoreTarget(int mode, int level) { return mode == 1 ? 5 * level + 155 : 5 * level + 195; }

int levelFishTarget(int mode, int level) {
    // Pairs of even levels share a count: 2 and 4, 6 and 8, ...
    int pair = (level - 2) / 4;
    return (mode == 1 ? 8 : 10) + pair;
}

void setLevelTargets(int level) {
    TotalScore = levelScoreTarget(isEasyHard, level);
    if (level % 2 == 0) TotalNumberOfFish = levelFishTarget(isEasyHard, level);
    WhichLevel = level;
}
