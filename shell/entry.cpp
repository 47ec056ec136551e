// Process entries: the desktop executable and the Java launcher both come
// through quillmoor_main.
#include <string>

#include "engine/demo.h"
#include "engine/runner.h"

int quillmoor_main(int argc, char** argv) {
    bool demo = false;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--engine-demo") demo = true;
    static bool registered = false;
    if (!registered) {
        registered = true;
        eng::runner::registerOption({"engine-demo", "Run the engine's own demo scene instead of the game", true,
                                     [](const std::string&, std::string&) { return true; }});
    }
    return eng::runner::main(argc, argv, [demo] {
        if (demo) eng::makeDemoApp();
    });
}
