// Button: a sprite with normal, pressed and disabled pictures that reports
// its touches to one handler. It claims (and swallows) touches that begin
// inside its bounding box and shows the pressed picture while held.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/node.h"

namespace eng {

enum class TouchEventKind { Began, Moved, Ended, Cancelled };

class Button : public Sprite {
public:
    using Handler = std::function<void(Button* sender, TouchEventKind kind)>;

    Button();
    const char* typeName() const override { return "button"; }

    // The way to make one: registers the button's touch listener. An empty
    // pressed or disabled name keeps the normal picture for it.
    static std::unique_ptr<Button> create(const std::string& normal, const std::string& pressed = "",
                                          const std::string& disabled = "");

    void setImages(const std::string& normal, const std::string& pressed, const std::string& disabled);
    const std::string& normalImage() const { return normal_; }
    const std::string& pressedImage() const { return pressed_; }
    const std::string& disabledImage() const { return disabled_; }

    void setTouchHandler(Handler h) { handler_ = std::move(h); }

    // A disabled button shows its disabled picture and claims no touch.
    void setEnabled(bool on);
    bool enabled() const { return enabled_; }
    bool highlighted() const { return held_ && inside_; }

private:
    bool hit(const Touch& t) const;
    void showCurrent();
    void report(TouchEventKind kind);

    std::string normal_;
    std::string pressed_;
    std::string disabled_;
    Handler handler_;
    bool enabled_ = true;
    bool held_ = false;
    bool inside_ = false;
};

}  // namespace eng
