// The engine's own tiny demo: sprites, a label, actions and a fade to a
// second scene, with no game code. For trying the runner and the renderer.
#pragma once

namespace eng {
// Registers the demo application (call before Engine::launch).
void makeDemoApp();
}  // namespace eng
