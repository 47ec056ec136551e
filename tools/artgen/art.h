// Shared drawing kit of the picture generator: colours, canvases, outlined
// shapes, gradients, gloss and outlined text. Every picture goes through these
// so the whole set keeps one look: soft dark outlines, light from the top left.
#pragma once

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace art {

constexpr double kPi = 3.14159265358979323846;

struct Col {
    double r = 0, g = 0, b = 0, a = 1;
};

Col hex(uint32_t rgb, double a = 1.0);
Col mix(Col a, Col b, double t);
// f < 1 darkens towards black, f > 1 lightens towards white.
Col shade(Col c, double f);
Col with_alpha(Col c, double a);
// Outline colour for a fill: a deep, slightly blue shade of it.
Col ink(Col fill);

void set(cairo_t* cr, Col c);

// A picture being drawn. Opaque pictures are written without alpha.
class Canvas {
public:
    Canvas(int w, int h, bool opaque = false);
    ~Canvas();
    Canvas(Canvas&& o) noexcept;
    Canvas& operator=(Canvas&&) = delete;
    Canvas(const Canvas&) = delete;

    cairo_t* cr() const { return cr_; }
    cairo_surface_t* surface() const { return s_; }
    int w() const { return w_; }
    int h() const { return h_; }
    bool save(const std::string& path);

    // Sets every pixel from a colour function of the pixel centre.
    void per_pixel(const std::function<Col(double x, double y)>& f);

private:
    cairo_surface_t* s_ = nullptr;
    cairo_t* cr_ = nullptr;
    int w_, h_;
};

// Paths
void rounded_rect(cairo_t* cr, double x, double y, double w, double h, double r);
void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry);
void star(cairo_t* cr, double cx, double cy, double ro, double ri, int points, double rot = -kPi / 2);
// A smooth closed curve through points (Catmull-Rom as cubic Béziers).
struct P {
    double x, y;
};
void smooth_closed(cairo_t* cr, const std::vector<P>& pts);
void smooth_open(cairo_t* cr, const std::vector<P>& pts, bool move = true);
// A new smooth open curve through pts, stroked in one colour and width.
void stroke_curve(cairo_t* cr, const std::vector<P>& pts, Col c, double width);

// Fills the current path with the current source, then strokes it with a
// soft outline. The path is consumed.
void fill_outline(cairo_t* cr, Col outline, double width);
// Vertical linear gradient as the source.
void vgrad(cairo_t* cr, double y0, double y1, Col top, Col bottom);
void vgrad3(cairo_t* cr, double y0, double y1, Col top, Col mid, Col bottom);
// Radial body shading lit from the top left of a box.
void lit(cairo_t* cr, double x, double y, double w, double h, Col base);
// White gloss on the upper left part of an ellipse-like shape.
void gloss(cairo_t* cr, double cx, double cy, double rx, double ry, double alpha);
void sparkle(cairo_t* cr, double cx, double cy, double r, double alpha = 1.0);

// Text in the game's font (the TTF copied into assets).
void set_font_file(const std::string& path);
struct TextStyle {
    Col top = hex(0xffffff);
    Col bottom = hex(0xffffff);
    Col outline = hex(0x1d2a4d);
    double outline_w = 6;
    double shadow = 4;  // drop shadow offset down right, 0 for none
    Col shadow_col = hex(0x0d1530, 0.45);
    double inner_w = 0;  // light inner rim, 0 for none
    double fat = 0;      // thickens the letters by stroking them in their fill
};
struct TextBox {
    double w, h;
};
// Measures text at a size (ink box).
TextBox text_size(cairo_t* cr, const std::string& s, double size);
// Draws centred text; returns the size used (shrunk to fit max_w if > 0).
double text(cairo_t* cr, const std::string& s, double size, double cx, double cy, const TextStyle& st,
            double max_w = 0);
// Draws text with its baseline origin at (x, y) in the current transform.
void text_at(cairo_t* cr, const std::string& s, double size, double x, double y, const TextStyle& st);
double text_advance(cairo_t* cr, const std::string& s, double size);

// Paints a finished picture onto another, centred at (cx, cy).
void paste(cairo_t* cr, const Canvas& c, double cx, double cy, double scale = 1, bool mirror = false,
           double angle = 0, double alpha = 1);

// Pictures: a name and a way to draw it.
struct Asset {
    std::string name;
    std::function<Canvas()> draw;
};
using Assets = std::vector<Asset>;

void add_scenery(Assets& out);
// Pieces reused by the full-screen pictures.
Canvas sky();
Canvas water();
Canvas back_wave();
Canvas front_wave();
Canvas plants(int frame);
Canvas creature(int kind, int frame);

void add_creatures(Assets& out);
void add_boat(Assets& out);
void add_ui(Assets& out);
void add_screens(Assets& out);
// The page's home-screen icons.
void add_icons(Assets& out);
// The Windows program's icon file (.ico). False when it can't be written.
bool write_windows_icon(const std::string& path);

// Deterministic small random numbers for scattering details.
class Rng {
public:
    explicit Rng(uint32_t seed) : s_(seed * 2654435761u + 12345u) {}
    uint32_t next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return s_;
    }
    double uni() { return (next() & 0xffffff) / double(0x1000000); }
    double range(double a, double b) { return a + (b - a) * uni(); }

private:
    uint32_t s_;
};

// The scenes squeeze their layer to 80 % width about the middle of the
// screen, so full-width backdrops are 1280 wide to still reach both edges.
constexpr int kWide = 1280;
constexpr double kWideMargin = (kWide - 1024) / 2.0;

// Shared palette.
namespace pal {
inline const Col outline = hex(0x1d2a4d);
inline const Col navy = hex(0x16305e);
inline const Col navy_deep = hex(0x0e1f45);
inline const Col gold = hex(0xffc43a);
inline const Col orange = hex(0xff8a2a);
inline const Col sea_top = hex(0x44c6e0);
inline const Col sea_deep = hex(0x0b3f78);
inline const Col wood = hex(0xc27a3e);
inline const Col wood_dark = hex(0x7a4220);
inline const Col green = hex(0x52c234);
inline const Col red = hex(0xf0483e);
inline const Col sky_top = hex(0x3d9cf0);
inline const Col sky_low = hex(0xbfeaff);
}  // namespace pal

}  // namespace art
