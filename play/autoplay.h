// The autoplay bot and the play scenes' runner options.
#pragma once

// Registers --autoplay with the runner.
void play_register_runner_hooks();
