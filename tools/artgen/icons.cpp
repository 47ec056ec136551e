// The icons (the page's home screen, the desktop's menu and window): a
// fish in open water, full bleed so a launcher may cut any shape out of it.
#include <string>

#include "art.h"

namespace art {

namespace {

Canvas icon(int size) {
    Canvas c(size, size, true);
    cairo_t* cr = c.cr();
    double s = size / 512.0;
    Col top = hex(0x5cc8f0), low = hex(0x0f2f6a);
    c.per_pixel([&](double, double y) { return mix(top, low, y / size); });
    for (int i = 0; i < 3; ++i) {
        ellipse(cr, (150 + i * 110) * s, (400 - i * 150) * s, (14 - i * 3) * s, (14 - i * 3) * s);
        set(cr, hex(0xffffff, 0.35));
        cairo_fill(cr);
    }
    Canvas fish = creature(2, 1);
    paste(cr, fish, size / 2.0, size / 2.0, 0.62 * size / fish.w());
    return c;
}

}  // namespace

void add_icons(Assets& out) {
    for (int size : {48, 64, 128, 192, 256, 512})
        out.push_back({"Icon_" + std::to_string(size) + ".png", [size] { return icon(size); }});
}

}  // namespace art
