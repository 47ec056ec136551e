// Textures: pictures on the render backend, loaded by file name through a cache.
// A missing or broken file gives a magenta-checked placeholder and one log
// line naming it. Purging the cache keeps textures that nodes still hold.
// Pictures are held for the scenes that use them: at each scene change the
// cache lets go of every picture no node holds any more, then queues the
// pictures the new scene's plan says its successors need.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/render_backend.h"

namespace eng {

class FrameSet;
class RemadeTexture;

class TextureCache {
public:
    void setBackend(RenderBackend* b) { backend_ = b; }
    // The picture of an asset name (engine/assets.h).
    std::shared_ptr<Texture> get(const std::string& file);
    // The picture, decoded at its first draw: its size until then. For a
    // picture a scene holds hidden and may never show.
    std::shared_ptr<Texture> getWhenDrawn(const std::string& file);
    // The pictures a format with one %d names over [first, last] are one
    // animation's frames: each loads packed (see packed_frames.h) and they
    // share their canvases. Says so before the first of them loads.
    void packFrames(const std::string& format, int first, int last);
    // A texture of the pixels (the image stays the caller's).
    std::shared_ptr<Texture> fromImage(const Image& image);
    // One line of text in the font file at the size, outlined when outline > 0
    // (pixels), or null.
    std::shared_ptr<Texture> text(const std::string& fontFile, int size, const std::string& utf8,
                                  int outline = 0);
    // Drops the cache's references; textures in use stay with their nodes.
    void purge();
    std::size_t size() const { return cache_.size(); }
    // Per scene class, the name prefixes of the pictures to load behind it;
    // stepPreload loads a few a frame, so the next scenes never stall on a
    // first use and start-up stays quick.
    void setPreloadPlan(std::map<std::string, std::vector<std::string>> plan) { plan_ = std::move(plan); }
    // Queues the asset pictures the plan names for a scene class.
    void queuePreloadFor(const std::string& sceneClass);
    // More asset files have arrived (a page downloads its pictures behind
    // the splash): they are listed anew and the last scene's plan queued
    // again with them.
    void assetsArrived();
    // Drops the pictures only the cache holds (placeholders stay, so a
    // missing file is reported once), but for those the plan names for
    // `keepPlannedFor`'s class when given.
    void releaseUnused(const std::string& keepPlannedFor = {});
    void stepPreload(int files);
    // While on (it nests), a picture not in the cache yet is handed out as
    // its size alone and decodes at loadDeferred(): a scene faded to is
    // built so, and its pictures come in once the outgoing scene's are gone.
    void deferLoads(bool on) { deferring_ += on ? 1 : -1; }
    void loadDeferred();
    std::size_t preloadPending() const { return preload_.size(); }

    void clear();
    // The drawing surface was lost: every texture the renderer made for the
    // cache's pictures and lines of text goes (those still held draw
    // nothing), and each is made again from its asset or text at
    // remakeAll(). Nodes keep the pictures they hold.
    void dropAll();
    void remakeAll();
    // The assets changed (another asset folder): the preload lists them again.
    void forgetListing() { assetPngs_.clear(); }

private:
    std::shared_ptr<Texture> placeholder(const std::string& file, const std::string& why);
    std::shared_ptr<Texture> load(const std::string& file, std::string& why);
    std::shared_ptr<Texture> loadPacked(Image image, const std::string& format);
    // A renderer's texture behind a picture that can be made again by make.
    std::shared_ptr<Texture> remadeBy(std::shared_ptr<Texture> made,
                                      std::function<std::shared_ptr<Texture>()> make);
    std::shared_ptr<Texture> checks();
    RenderBackend* backend_ = nullptr;
    std::map<std::string, std::shared_ptr<Texture>> cache_;
    std::map<std::string, std::string> packed_;                 // frame file -> its format
    std::map<std::string, std::weak_ptr<FrameSet>> frameSets_;  // by format, while frames live
    std::vector<std::string> preload_;
    std::map<std::string, std::vector<std::string>> plan_;
    std::vector<std::string> assetPngs_;                // listed once, name-ordered
    std::vector<std::weak_ptr<RemadeTexture>> remade_;  // every one handed out, while held
    std::size_t remadeLive_ = 0;                        // of them at the last count
    std::string queuedFor_;                             // the scene class last queued
    int deferring_ = 0;
    std::vector<std::string> deferred_;  // handed out by size, to load
};

}  // namespace eng
