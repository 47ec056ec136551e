#include "play/autoplay.h"

void play_register_runner_hooks() {}
