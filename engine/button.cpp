#include "engine/button.h"

#include "engine/engine.h"
#include "engine/input.h"

namespace eng {

Button::Button() = default;

std::unique_ptr<Button> Button::create(const std::string& normal, const std::string& pressed,
                                       const std::string& disabled) {
    auto b = std::make_unique<Button>();
    b->setImages(normal, pressed, disabled);
    Button* self = b.get();
    TouchListener l;
    l.swallow = true;
    l.began = [self](const Touch& t) {
        if (!self->enabled_ || !self->hit(t)) return false;
        // Hidden with any of its parents: not there for the finger either.
        for (const Node* n = self; n != nullptr; n = n->parent())
            if (!n->visible()) return false;
        self->held_ = true;
        self->inside_ = true;
        self->showCurrent();
        self->report(TouchEventKind::Began);
        return true;
    };
    l.moved = [self](const Touch& t) {
        if (!self->held_) return;
        self->inside_ = self->hit(t);
        self->showCurrent();
        self->report(TouchEventKind::Moved);
    };
    l.ended = [self](const Touch& t) {
        if (!self->held_) return;
        bool inside = self->hit(t);
        self->held_ = false;
        self->inside_ = false;
        // Back to normal before the handler, which may set new pictures.
        self->showCurrent();
        self->report(inside ? TouchEventKind::Ended : TouchEventKind::Cancelled);
    };
    l.cancelled = [self](const Touch&) {
        if (!self->held_) return;
        self->held_ = false;
        self->inside_ = false;
        self->showCurrent();
        self->report(TouchEventKind::Cancelled);
    };
    engine().events().addTouch(self, std::move(l));
    return b;
}

void Button::setImages(const std::string& normal, const std::string& pressed, const std::string& disabled) {
    normal_ = normal;
    pressed_ = pressed;
    disabled_ = disabled;
    showCurrent();
}

void Button::setEnabled(bool on) {
    enabled_ = on;
    bool wasHeld = held_;
    if (!on) held_ = inside_ = false;
    showCurrent();
    // A finger on it when it turns off: the handler hears the touch end.
    if (!on && wasHeld) report(TouchEventKind::Cancelled);
}

bool Button::hit(const Touch& t) const {
    Vec2 p = parent() != nullptr ? parent()->toNodeSpace(t.gl()) : t.gl();
    return boundingBox().contains(p);
}

void Button::showCurrent() {
    const std::string* want = &normal_;
    if (!enabled_ && !disabled_.empty())
        want = &disabled_;
    else if (highlighted() && !pressed_.empty())
        want = &pressed_;
    if (!want->empty() && image() != *want) setImage(*want);
}

void Button::report(TouchEventKind kind) {
    // A copy: the handler may replace itself or remove the button.
    if (Handler h = handler_) h(this, kind);
}

}  // namespace eng
