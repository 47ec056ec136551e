// The picture cache by file name, the placeholder for a missing picture,
// the start-up preload queue, and how a label turns its text into a picture.
#include "engine/texture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/assets.h"
#include "engine/engine.h"
#include "engine/node.h"
#include "engine/packed_frames.h"

namespace eng {

namespace {

// A picture handed out before it decodes: its size for the layout, and
// nothing to draw until the real one stands behind it.
class DeferredPicture final : public Texture {
public:
    using Texture::Texture;
    const Texture* drawn(std::uint64_t pass, bool& mirrored) const override {
        return real ? real->drawn(pass, mirrored) : nullptr;
    }
    std::shared_ptr<Texture> real;
};

}  // namespace

// A renderer's texture the cache can make again: when the drawing surface
// is lost every one goes, and this picture is remade from its source.
class RemadeTexture final : public Texture {
public:
    RemadeTexture(std::shared_ptr<Texture> made, std::function<std::shared_ptr<Texture>()> make)
        : Texture(made->width(), made->height()), made_(std::move(made)), make_(std::move(make)) {}
    const Texture* drawn(std::uint64_t pass, bool& mirrored) const override {
        return made_ ? made_->drawn(pass, mirrored) : nullptr;
    }
    void drop() { made_.reset(); }
    void remake() {
        if (!made_) made_ = make_();
    }

private:
    std::shared_ptr<Texture> made_;
    std::function<std::shared_ptr<Texture>()> make_;
};

std::shared_ptr<Texture> TextureCache::remadeBy(std::shared_ptr<Texture> made,
                                                std::function<std::shared_ptr<Texture>()> make) {
    if (!made) return nullptr;
    auto tex = std::make_shared<RemadeTexture>(std::move(made), std::move(make));
    // The list is swept of pictures nobody holds once it has doubled.
    if (remade_.size() >= 2 * remadeLive_ + 64) {
        std::erase_if(remade_, [](const auto& w) { return w.expired(); });
        remadeLive_ = remade_.size();
    }
    remade_.push_back(tex);
    return tex;
}

void TextureCache::dropAll() {
    for (auto& w : remade_)
        if (auto tex = w.lock()) tex->drop();
    for (auto& [format, weak] : frameSets_)
        if (auto set = weak.lock()) set->dropCanvases();
}

void TextureCache::remakeAll() {
    for (auto& w : remade_)
        if (auto tex = w.lock()) tex->remake();
}

std::shared_ptr<Texture> TextureCache::fromImage(const Image& image) {
    if (!backend_ || !image.valid()) return nullptr;
    return backend_->makeTexture(image);
}

std::shared_ptr<Texture> TextureCache::text(const std::string& fontFile, int size, const std::string& utf8,
                                            int outline) {
    if (!backend_ || utf8.empty()) return nullptr;
    auto make = [this, fontFile, size, utf8, outline] {
        return backend_->renderText(fontFile, size, utf8, outline);
    };
    return remadeBy(make(), make);
}

std::shared_ptr<Texture> TextureCache::checks() {
    // Magenta and black checks: impossible to mistake for art.
    Image img;
    img.width = img.height = 64;
    img.rgba.resize(64 * 64 * 4);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            bool magenta = (x / 8 + y / 8) % 2;
            std::uint8_t* p = &img.rgba[(y * 64 + x) * 4];
            p[0] = magenta ? 255 : 0;
            p[1] = 0;
            p[2] = magenta ? 255 : 0;
            p[3] = 255;
        }
    return fromImage(img);
}

std::shared_ptr<Texture> TextureCache::placeholder(const std::string& file, const std::string& why) {
    auto tex = remadeBy(checks(), [this] { return checks(); });
    if (tex) tex->markPlaceholder();
    if (why.empty())
        log().warn("Missing or unreadable picture \"%s\": showing a placeholder", file.c_str());
    else
        log().warn("Missing or unreadable picture \"%s\" (%s): showing a placeholder", file.c_str(),
                   why.c_str());
    return tex;
}

// Both ends are included: "run%02d.png" with 1 and 3 registers run01.png to run03.png. The format
// itself becomes the key of their common frame set, so it must take exactly one int.
void TextureCache::packFrames(const std::string& format, int first, int last) {
    char name[512];
    for (int i = first; i <= last; ++i) {
        std::snprintf(name, sizeof name, format.c_str(), i);
        packed_[name] = format;
    }
}

std::shared_ptr<Texture> TextureCache::loadPacked(Image image, const std::string& format) {
    auto& weak = frameSets_[format];
    auto set = weak.lock();
    if (!set) {
        set = std::make_shared<FrameSet>(*backend_, image.width, image.height);
        weak = set;
    }
    // A frame of another size than the set's, or one packing can't shrink,
    // is a plain picture.
    if (auto frame = PackedFrame::pack(image, set)) return frame;
    return backend_->makeTexture(image);
}

std::shared_ptr<Texture> TextureCache::load(const std::string& file, std::string& why) {
    if (!backend_) return nullptr;
    if (auto packed = packed_.find(file); packed != packed_.end()) {
        Image image;
        if (!loadPicture(file, image, why)) return nullptr;
        return loadPacked(std::move(image), packed->second);
    }
    // A dim sheet of one colour is never held as pixels, not even while it loads.
    Picture picture;
    if (!loadForDrawing(file, picture, why)) return nullptr;
    return picture.flat ? backend_->makeFlatPicture(picture.width, picture.height, picture.colour)
                        : backend_->adoptPicture(std::move(picture.image));
}

std::shared_ptr<Texture> TextureCache::get(const std::string& file) {
    auto it = cache_.find(file);
    if (it != cache_.end()) return it->second;
    if (deferring_ > 0 && backend_) {
        // The header is enough for the layout; a file that has none loads
        // now, to say what is wrong with it in its place.
        std::string bytes, why;
        int w = 0, h = 0;
        if (readAsset(file, kMostPictureBytes, bytes, why) && pngSize(bytes, w, h, why)) {
            deferred_.push_back(file);
            return cache_[file] = std::make_shared<DeferredPicture>(w, h);
        }
    }
    std::string why;
    std::shared_ptr<Texture> tex = load(file, why);
    // A packed frame keeps its own pixels: only its canvases are the renderer's.
    if (tex && !dynamic_cast<const PackedFrame*>(tex.get()))
        tex = remadeBy(std::move(tex), [this, file] {
            std::string again;
            return load(file, again);
        });
    if (!tex) tex = placeholder(file, why);
    cache_[file] = tex;
    return tex;
}

// Keeps the packing registrations and preload plans, so pictures can be loaded again as before.
// Textures still held elsewhere live on, and a new get() loads a second copy.
void TextureCache::purge() {
    cache_.clear();
    preload_.clear();
}

void TextureCache::queuePreloadFor(const std::string& sceneClass) {
    queuedFor_ = sceneClass;
    auto plan = plan_.find(sceneClass);
    if (plan == plan_.end()) return;
    if (assetPngs_.empty()) {
        for (auto& name : assetNames(""))
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) assetPngs_.push_back(name);
    }
    preload_.clear();
    for (auto it = assetPngs_.rbegin(); it != assetPngs_.rend(); ++it)
        for (const auto& prefix : plan->second)
            if (it->compare(0, prefix.size(), prefix) == 0) {
                preload_.push_back(*it);
                break;
            }
}

void TextureCache::assetsArrived() {
    assetPngs_.clear();
    if (!queuedFor_.empty()) queuePreloadFor(queuedFor_);
}

void TextureCache::releaseUnused(const std::string& keepPlannedFor) {
    const auto plan = plan_.find(keepPlannedFor);
    auto planned = [&](const std::string& file) {
        if (plan == plan_.end()) return false;
        for (const auto& prefix : plan->second)
            if (file.compare(0, prefix.size(), prefix) == 0) return true;
        return false;
    };
    for (auto it = cache_.begin(); it != cache_.end();) {
        if (it->second && it->second.use_count() == 1 && !it->second->placeholder() && !planned(it->first))
            it = cache_.erase(it);
        else
            ++it;
    }
}

void TextureCache::stepPreload(int files) {
    // A full-screen sheet decodes as slowly as dozens of small pictures:
    // one freshly loaded big picture ends the step, so no frame takes two.
    constexpr int kBigPixels = 512 * 512;
    while (files-- > 0 && !preload_.empty()) {
        // Has to be asked before get(), which puts the name in the cache. Names already cached
        // still use up one of the files.
        const bool fresh = cache_.find(preload_.back()) == cache_.end();
        auto tex = get(preload_.back());
        preload_.pop_back();
        // The limit is 262144 pixels: a 1024x256 picture reaches it and ends the step, a 511x512
        // one does not.
        if (fresh && tex && tex->width() * tex->height() >= kBigPixels) break;
    }
}

void TextureCache::loadDeferred() {
    auto files = std::move(deferred_);
    deferred_.clear();
    for (const auto& file : files) {
        auto it = cache_.find(file);
        if (it == cache_.end()) continue;
        auto* waiting = dynamic_cast<DeferredPicture*>(it->second.get());
        if (!waiting) continue;
        // Nothing holds it any more: it need not load at all.
        if (it->second.use_count() == 1) {
            cache_.erase(it);
            continue;
        }
        const auto holder = it->second;  // erased from the cache, still held
        cache_.erase(it);
        waiting->real = get(file);
    }
}

void TextureCache::clear() {
    deferred_.clear();
    remade_.clear();
    remadeLive_ = 0;
    cache_.clear();
    packed_.clear();
    frameSets_.clear();
    preload_.clear();
    plan_.clear();
    assetPngs_.clear();
    queuedFor_.clear();
    if (backend_) backend_->releaseFonts();
}

void Label::render() {
    auto& tc = Engine::get().textures();
    // Where the view magnifies the design (a page at a device pixel ratio of
    // 2 or 3), the letters are drawn at a whole multiple of their size, so
    // they stay crisp on screen; the label's size in points stays the same.
    const float k = std::max(1.0f, std::ceil(Engine::get().view().scaleY() - 0.01f));
    texture_ = tc.text(fontFile_, static_cast<int>(fontSize_ * k + 0.5f), text_,
                       static_cast<int>(static_cast<float>(outline_) * k));
    if (texture_) {
        const Size px = texture_->size();
        setContentSize({px.width / k, px.height / k});
    } else {
        // Keep a sensible box for layout and hit tests even without a font.
        setContentSize({fontSize_ * 0.6f * static_cast<float>(text_.size()), fontSize_});
    }
}

}  // namespace eng
