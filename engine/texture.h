// Textures: pictures on the renderer, loaded by file name through a cache.
// A missing or broken file gives a magenta-checked placeholder and one log
// line naming it. Purging the cache keeps textures that nodes still hold.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/geometry.h"

struct SDL_Texture;
struct SDL_Surface;
struct SDL_Renderer;
typedef struct _TTF_Font TTF_Font;

namespace eng {

class Texture {
public:
    Texture(SDL_Texture* tex, int w, int h) : tex_(tex), w_(w), h_(h) {}
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;
    SDL_Texture* sdl() const { return tex_; }
    int width() const { return w_; }
    int height() const { return h_; }
    Size size() const { return {static_cast<float>(w_), static_cast<float>(h_)}; }
    bool placeholder() const { return placeholder_; }
    void markPlaceholder() { placeholder_ = true; }

private:
    SDL_Texture* tex_ = nullptr;
    int w_ = 0;
    int h_ = 0;
    bool placeholder_ = false;
};

class TextureCache {
public:
    void setRenderer(SDL_Renderer* r) { renderer_ = r; }
    void setAssetDir(std::string dir);
    const std::string& assetDir() const { return assetDir_; }
    // Path of an asset file by name.
    std::string pathOf(const std::string& file) const;

    std::shared_ptr<Texture> get(const std::string& file);
    // Makes a texture from a surface (the surface stays the caller's).
    std::shared_ptr<Texture> fromSurface(SDL_Surface* s);
    // Drops the cache's references; textures in use stay with their nodes.
    void purge();
    std::size_t size() const { return cache_.size(); }
    // Queues every picture of the asset folder; stepPreload loads a few a
    // frame, so later scenes never stall on a first use and start-up stays quick.
    void queuePreloadAll();
    void stepPreload(int files);
    std::size_t preloadPending() const { return preload_.size(); }

    TTF_Font* font(const std::string& file, int size);
    void clear();

private:
    std::shared_ptr<Texture> placeholder(const std::string& file);
    SDL_Renderer* renderer_ = nullptr;
    std::string assetDir_;
    std::map<std::string, std::shared_ptr<Texture>> cache_;
    std::vector<std::string> preload_;
    std::map<std::pair<std::string, int>, TTF_Font*> fonts_;
};

}  // namespace eng
