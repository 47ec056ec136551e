#include "engine/texture.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <filesystem>

#include "engine/engine.h"
#include "engine/node.h"

namespace eng {

Texture::~Texture() {
    if (tex_) SDL_DestroyTexture(tex_);
}

void TextureCache::setAssetDir(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir += '/';
    assetDir_ = std::move(dir);
}

std::string TextureCache::pathOf(const std::string& file) const { return assetDir_ + file; }

std::shared_ptr<Texture> TextureCache::fromSurface(SDL_Surface* s) {
    if (!renderer_ || !s) return nullptr;
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, s);
    if (!t) return nullptr;
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    return std::make_shared<Texture>(t, s->w, s->h);
}

std::shared_ptr<Texture> TextureCache::placeholder(const std::string& file) {
    // Magenta and black checks: impossible to mistake for art.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    auto* px = static_cast<Uint32*>(s->pixels);
    Uint32 magenta = SDL_MapRGBA(s->format, 255, 0, 255, 255);
    Uint32 black = SDL_MapRGBA(s->format, 0, 0, 0, 255);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            px[y * (s->pitch / 4) + x] = ((x / 8 + y / 8) % 2) ? magenta : black;
    auto tex = fromSurface(s);
    SDL_FreeSurface(s);
    if (tex) tex->markPlaceholder();
    log().write("Missing or unreadable picture \"%s\": showing a placeholder", file.c_str());
    return tex;
}

std::shared_ptr<Texture> TextureCache::get(const std::string& file) {
    auto it = cache_.find(file);
    if (it != cache_.end()) return it->second;
    std::shared_ptr<Texture> tex;
    SDL_Surface* s = IMG_Load(pathOf(file).c_str());
    if (s) {
        tex = fromSurface(s);
        SDL_FreeSurface(s);
    }
    if (!tex) tex = placeholder(file);
    cache_[file] = tex;
    return tex;
}

void TextureCache::purge() {
    cache_.clear();
    preload_.clear();
}

void TextureCache::queuePreloadAll() {
    std::error_code ec;
    preload_.clear();
    for (const auto& e : std::filesystem::directory_iterator(assetDir_, ec)) {
        if (e.path().extension() == ".png") preload_.push_back(e.path().filename().string());
    }
    // Last is loaded first: keep a stable, name-ordered walk.
    std::sort(preload_.rbegin(), preload_.rend());
}

void TextureCache::stepPreload(int files) {
    while (files-- > 0 && !preload_.empty()) {
        get(preload_.back());
        preload_.pop_back();
    }
}

TTF_Font* TextureCache::font(const std::string& file, int size) {
    auto key = std::make_pair(file, size);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    if (!TTF_WasInit() && TTF_Init() != 0) return nullptr;
    TTF_Font* f = TTF_OpenFont(pathOf(file).c_str(), size);
    if (!f) log().write("Missing or unreadable font \"%s\": labels in it stay blank", file.c_str());
    fonts_[key] = f;
    return f;
}

void TextureCache::clear() {
    cache_.clear();
    for (auto& [k, f] : fonts_)
        if (f) TTF_CloseFont(f);
    fonts_.clear();
}

void Label::render() {
    auto& tc = Engine::get().textures();
    TTF_Font* f = tc.font(fontFile_, static_cast<int>(fontSize_ + 0.5f));
    texture_.reset();
    if (f && !text_.empty()) {
        SDL_Surface* s = TTF_RenderUTF8_Blended(f, text_.c_str(), SDL_Color{255, 255, 255, 255});
        if (s) {
            texture_ = tc.fromSurface(s);
            SDL_FreeSurface(s);
        }
    }
    if (texture_) {
        setContentSize(texture_->size());
    } else {
        // Keep a sensible box for layout and hit tests even without a font.
        setContentSize({fontSize_ * 0.6f * static_cast<float>(text_.size()), fontSize_});
    }
}

}  // namespace eng
