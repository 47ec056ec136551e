// The monkey: random input over the whole app for soak runs, with the
// checks a long run must pass (bounded scenes, input never left off,
// unlocked levels saved).
#pragma once

// Registers --monkey with the runner.
void monkey_register_runner_hooks();
