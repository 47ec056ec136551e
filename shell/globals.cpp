#include "shell/globals.h"

int WhichLevel = 1;
int isEasyHard = 1;
int TotalScore = 160;
int TotalNumberOfFish = 8;
bool isPlaySond = true;
bool IsIphone5 = false;
float I5Width = 0.0f;
int CurrentLanguage = 11;
bool isAdLoadedAndroid = false;
const char* AppActivityClassName = "quillmoor/app/AppActivity";

std::string levelKey(int mode, int level) {
    return (mode == 1 ? "Easy" : "Hard") + std::to_string(level);
}

void resetGlobals() {
    WhichLevel = 1;
    isEasyHard = 1;
    TotalScore = 160;
    TotalNumberOfFish = 8;
    isPlaySond = true;
    IsIphone5 = false;
    I5Width = 0.0f;
    CurrentLanguage = 11;
    isAdLoadedAndroid = false;
}
