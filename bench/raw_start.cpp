// The least a program can do to put the splash on screen with SDL: start
// SDL, make a software renderer (on a 1024 x 768 surface, or in a window with
// --window), load the splash's picture, draw it once, present and exit. The
// game's whole-process start-up is measured against this.
//   build/bench/raw_start [--window]
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    const bool window = argc > 1 && std::strcmp(argv[1], "--window") == 0;
    if (SDL_Init(window ? SDL_INIT_VIDEO : 0) != 0) return 1;
    SDL_Window* win = nullptr;
    SDL_Surface* target = nullptr;
    SDL_Renderer* r = nullptr;
    if (window) {
        win = SDL_CreateWindow("raw start", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1024, 768, 0);
        if (win) r = SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE);
    } else {
        target = SDL_CreateRGBSurfaceWithFormat(0, 1024, 768, 32, SDL_PIXELFORMAT_RGBA32);
        if (target) r = SDL_CreateSoftwareRenderer(target);
    }
    if (!r) {
        std::fprintf(stderr, "raw_start: no renderer: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Surface* s = IMG_Load(QM_SOURCE_DIR "/assets/Splash.png");
    SDL_Texture* t = s ? SDL_CreateTextureFromSurface(r, s) : nullptr;
    if (s) SDL_FreeSurface(s);
    if (!t) {
        std::fprintf(stderr, "raw_start: no splash picture: %s\n", SDL_GetError());
        return 1;
    }
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    SDL_RenderCopy(r, t, nullptr, nullptr);
    SDL_RenderPresent(r);
    SDL_DestroyTexture(t);
    SDL_DestroyRenderer(r);
    if (target) SDL_FreeSurface(target);
    if (win) SDL_DestroyWindow(win);
    SDL_Quit();
    return 0;
}
