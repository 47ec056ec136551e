// The targets of each level, as the level grid sets them before play.
#pragma once

// Points target of level (odd levels are played for points).
int levelScoreTarget(int mode, int level);
// Target fish of an even level (the scene takes one off when built).
int levelFishTarget(int mode, int level);
// Sets WhichLevel, TotalScore and, for even levels, TotalNumberOfFish for
// level in the mode of isEasyHard.
void setLevelTargets(int level);
