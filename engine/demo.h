// The engine's own tiny demo: sprites, a label, actions and a fade to a
// second scene, with no game code. For trying the runner and the renderer.
#pragma once

#include <string>

namespace eng {

// The pictures the demo draws, by file name in the asset folder.
struct DemoArt {
    std::string sky;     // the upper backdrop, anchored at its bottom centre
    std::string sea;     // the lower backdrop
    std::string first;   // what swims on the first scene
    std::string second;  // and on the second
    std::string badge;   // a rocking badge in the corner
    std::string font;    // a TrueType font file
};

// Registers the demo application (call before Engine::launch).
void makeDemoApp(const DemoArt& art);

}  // namespace eng
