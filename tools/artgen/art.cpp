/*
 * Implements the drawing kit on top of cairo: colour arithmetic, shape paths, gradient sources,
 * text and pasting of canvases. The shape builders mostly just add to the context's path and the
 * gradient functions just set its source, so a caller builds a path, sets a source and then fills,
 * for example through fill_outline. Text is measured with the calling thread's own font face and
 * then painted in layers by draw_text. The font path has to be set before a thread first measures
 * or draws text, because the face is opened once per thread.
 */
#include "art.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <stdexcept>

namespace art {

// Takes 0xRRGGBB and scales each byte to 0..1: 0xff8a2a gives about (1, 0.54, 0.16). The colour is
// not multiplied by its alpha.
Col hex(uint32_t rgb, double a) {
    return {((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, a};
}

// Blends alpha as well as colour; t = 0 gives a and t = 1 gives b. t is not clamped.
Col mix(Col a, Col b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Above 1, the excess is the share of the way to white: at 1.28 a channel of 0.5 becomes 0.64, and
// from 2 on the result is white. Alpha is kept.
Col shade(Col c, double f) {
    if (f <= 1) return {c.r * f, c.g * f, c.b * f, c.a};
    double t = std::min(1.0, f - 1);
    return {c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t, c.a};
}

Col with_alpha(Col c, double a) { return {c.r, c.g, c.b, a}; }

Col ink(Col fill) {
    // White, for example, is darkened to 0.35 and then moved 55 % towards the palette outline,
    // giving about (0.22, 0.25, 0.32). Alpha is then forced to 1, so a translucent fill still gets
    // a solid outline.
    Col d = mix(shade(fill, 0.35), pal::outline, 0.55);
    d.a = 1;
    return d;
}

void set(cairo_t* cr, Col c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

Canvas::Canvas(int w, int h, bool opaque) : w_(w), h_(h) {
    s_ = cairo_image_surface_create(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, w, h);
    cr_ = cairo_create(s_);
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_GOOD);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
}

// A canvas that was moved from holds null handles, hence the checks.
Canvas::~Canvas() {
    if (cr_) cairo_destroy(cr_);
    if (s_) cairo_surface_destroy(s_);
}

// Nulling the source's handles leaves a single owner, so the surface and context are destroyed
// once.
Canvas::Canvas(Canvas&& o) noexcept : s_(o.s_), cr_(o.cr_), w_(o.w_), h_(o.h_) {
    o.s_ = nullptr;
    o.cr_ = nullptr;
}

bool Canvas::save(const std::string& path) {
    cairo_surface_flush(s_);
    return cairo_surface_write_to_png(s_, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

void Canvas::per_pixel(const std::function<Col(double, double)>& f) {
    // Pending drawing must reach the pixels before they are written directly, and mark_dirty below
    // tells cairo that they changed behind its back.
    cairo_surface_flush(s_);
    unsigned char* data = cairo_image_surface_get_data(s_);
    int stride = cairo_image_surface_get_stride(s_);
    bool opaque = cairo_image_surface_get_format(s_) == CAIRO_FORMAT_RGB24;
    auto q = [](double v) { return uint32_t(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5); };
    for (int y = 0; y < h_; ++y) {
        // The stride counts bytes, so the row offset is added before the cast to 32-bit pixels.
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < w_; ++x) {
            Col c = f(x + 0.5, y + 0.5);
            double a = opaque ? 1.0 : std::clamp(c.a, 0.0, 1.0);
            // Cairo stores colours premultiplied by alpha: pure red at alpha 0.5 is packed as
            // 0x80800000. On an opaque canvas the alpha returned by f is ignored.
            row[x] = (q(a) << 24) | (q(c.r * a) << 16) | (q(c.g * a) << 8) | q(c.b * a);
        }
    }
    cairo_surface_mark_dirty(s_);
}

void rounded_rect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // A radius over half the shorter side would make the corner arcs overlap; a 100 x 20 box with
    // r = 15 gets 10 and becomes a pill.
    r = std::min({r, w / 2, h / 2});
    // Without a new sub-path, cairo would draw a line from the current point to the first arc.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 1.5 * kPi);
    cairo_close_path(cr);
}

// Adds a unit circle under a scaled transform. Restoring brings back the old transform but keeps
// the path, so a later stroke has an even width. Both radii must be non-zero, as cairo rejects a
// scale of zero.
void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_close_path(cr);
    cairo_restore(cr);
}

// Places 2n corners at steps of pi / n, alternating outer and inner radius and starting with an
// outer one at rot. Five points give ten corners 36 degrees apart.
void star(cairo_t* cr, double cx, double cy, double ro, double ri, int n, double rot) {
    cairo_new_sub_path(cr);
    for (int i = 0; i < 2 * n; ++i) {
        double a = rot + i * kPi / n;
        double r = (i % 2) ? ri : ro;
        if (i == 0)
            cairo_move_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
        else
            cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
    }
    cairo_close_path(cr);
}

// Adds the piece from p1 to p2; the current point must already be p1. The tangents are (p2 - p0) /
// 2 and (p3 - p1) / 2, and a Bézier control point lies a third of the tangent away, hence the
// division by 6.
static void catmull(cairo_t* cr, P p0, P p1, P p2, P p3) {
    cairo_curve_to(cr, p1.x + (p2.x - p0.x) / 6, p1.y + (p2.y - p0.y) / 6, p2.x - (p3.x - p1.x) / 6,
                   p2.y - (p3.y - p1.y) / 6, p2.x, p2.y);
}

void smooth_closed(cairo_t* cr, const std::vector<P>& p) {
    size_t n = p.size();
    if (n < 3) return;
    cairo_new_sub_path(cr);
    cairo_move_to(cr, p[0].x, p[0].y);
    // Neighbours wrap around the ends: with four points, the first piece uses points 3, 0, 1, 2.
    // Adding n before subtracting 1 keeps the unsigned index from going below zero.
    for (size_t i = 0; i < n; ++i) catmull(cr, p[(i + n - 1) % n], p[i], p[(i + 1) % n], p[(i + 2) % n]);
    cairo_close_path(cr);
}

void stroke_curve(cairo_t* cr, const std::vector<P>& pts, Col c, double width) {
    cairo_new_path(cr);
    smooth_open(cr, pts);
    set(cr, c);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

void smooth_open(cairo_t* cr, const std::vector<P>& p, bool move) {
    size_t n = p.size();
    if (n < 2) return;
    // Without move, a straight line joins the existing path to the first point, so one outline can
    // be built from several curves.
    if (move)
        cairo_move_to(cr, p[0].x, p[0].y);
    else
        cairo_line_to(cr, p[0].x, p[0].y);
    for (size_t i = 0; i + 1 < n; ++i) {
        // The end points stand in for their missing neighbours, so two points give a straight
        // line.
        P a = p[i == 0 ? 0 : i - 1], d = p[std::min(n - 1, i + 2)];
        catmull(cr, a, p[i], p[i + 1], d);
    }
}

void fill_outline(cairo_t* cr, Col outline, double width) {
    // The path is kept for the stroke, which is centred on the edge, so half its width covers the
    // rim of the fill.
    cairo_fill_preserve(cr);
    set(cr, outline);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

void vgrad(cairo_t* cr, double y0, double y1, Col top, Col bottom) {
    cairo_pattern_t* g = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgba(g, 0, top.r, top.g, top.b, top.a);
    cairo_pattern_add_color_stop_rgba(g, 1, bottom.r, bottom.g, bottom.b, bottom.a);
    cairo_set_source(cr, g);
    // The context holds its own reference to the gradient, so only this function's reference is
    // dropped.
    cairo_pattern_destroy(g);
}

void vgrad3(cairo_t* cr, double y0, double y1, Col top, Col mid, Col bottom) {
    cairo_pattern_t* g = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgba(g, 0, top.r, top.g, top.b, top.a);
    cairo_pattern_add_color_stop_rgba(g, 0.5, mid.r, mid.g, mid.b, mid.a);
    cairo_pattern_add_color_stop_rgba(g, 1, bottom.r, bottom.g, bottom.b, bottom.a);
    cairo_set_source(cr, g);
    cairo_pattern_destroy(g);
}

void lit(cairo_t* cr, double x, double y, double w, double h, Col base) {
    // The larger side sets the radii: a 100 x 100 box at the origin is lit from a circle of radius
    // 5 at (32, 28) out to one of radius 75 at (45, 45).
    double r = std::max(std::abs(w), std::abs(h));
    cairo_pattern_t* g = cairo_pattern_create_radial(x + w * 0.32, y + h * 0.28, r * 0.05, x + w * 0.45,
                                                     y + h * 0.45, r * 0.75);
    Col hi = shade(base, 1.28), lo = shade(base, 0.72);
    cairo_pattern_add_color_stop_rgba(g, 0, hi.r, hi.g, hi.b, base.a);
    cairo_pattern_add_color_stop_rgba(g, 0.55, base.r, base.g, base.b, base.a);
    cairo_pattern_add_color_stop_rgba(g, 1, lo.r, lo.g, lo.b, base.a);
    cairo_set_source(cr, g);
    cairo_pattern_destroy(g);
}

// Paints at once, fading from alpha at the top of the ellipse to nothing at its bottom. Call it
// with no path pending, since the fill takes in the whole current path.
void gloss(cairo_t* cr, double cx, double cy, double rx, double ry, double alpha) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, -1, 0, 1);
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, alpha);
    cairo_pattern_add_color_stop_rgba(g, 1, 1, 1, 1, 0);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    cairo_restore(cr);
}

void sparkle(cairo_t* cr, double cx, double cy, double r, double alpha) {
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_move_to(cr, cx, cy - r);
    // Both control points of each side sit 0.12 r from the centre on each axis, which pulls the
    // sides inwards and leaves four thin rays.
    cairo_curve_to(cr, cx + r * 0.12, cy - r * 0.12, cx + r * 0.12, cy - r * 0.12, cx + r, cy);
    cairo_curve_to(cr, cx + r * 0.12, cy + r * 0.12, cx + r * 0.12, cy + r * 0.12, cx, cy + r);
    cairo_curve_to(cr, cx - r * 0.12, cy + r * 0.12, cx - r * 0.12, cy + r * 0.12, cx - r, cy);
    cairo_curve_to(cr, cx - r * 0.12, cy - r * 0.12, cx - r * 0.12, cy - r * 0.12, cx, cy - r);
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, alpha);
    cairo_fill(cr);
    cairo_restore(cr);
}

// Each worker thread opens the font on its own: FreeType faces are not shared
// across threads.
static std::string g_font_path;

// Call this before worker threads use text: the path is read without a lock, and a thread that has
// opened its face keeps it.
void set_font_file(const std::string& path) { g_font_path = path; }

namespace {
struct ThreadFont {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    cairo_font_face_t* cf = nullptr;
    ThreadFont() {
        // FreeType returns zero on success, so either call failing throws. The next use_font on
        // that thread then tries again.
        if (FT_Init_FreeType(&lib) || FT_New_Face(lib, g_font_path.c_str(), 0, &face))
            throw std::runtime_error("cannot open font " + g_font_path);
        cf = cairo_ft_font_face_create_for_ft_face(face, 0);
    }
    // Released in reverse order of creation, as the face belongs to the library.
    ~ThreadFont() {
        cairo_font_face_destroy(cf);
        FT_Done_Face(face);
        FT_Done_FreeType(lib);
    }
};

// Hinting is off for shapes and metrics, so text widths grow in proportion to size; text() relies
// on that when it shrinks a line.
void use_font(cairo_t* cr, double size) {
    thread_local ThreadFont tf;
    cairo_set_font_face(cr, tf.cf);
    cairo_set_font_size(cr, size);
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cr, o);
    cairo_font_options_destroy(o);
}
}  // namespace

// The font and size stay set on cr afterwards.
TextBox text_size(cairo_t* cr, const std::string& s, double size) {
    use_font(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, s.c_str(), &e);
    return {e.width, e.height};
}

// Returns how far the pen moves, which includes spaces and side bearings that the ink box leaves
// out.
double text_advance(cairo_t* cr, const std::string& s, double size) {
    cairo_save(cr);
    use_font(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, s.c_str(), &e);
    cairo_restore(cr);
    return e.x_advance;
}

// Paints from back to front: shadow, outline, gradient letters, then the light rim. (x, y) is the
// baseline origin and e must be measured at the font size now set.
static void draw_text(cairo_t* cr, const std::string& s, double x, double y, const cairo_text_extents_t& e,
                      const TextStyle& st) {
    auto path = [&](double dx, double dy) {
        cairo_new_path(cr);
        cairo_move_to(cr, x + dx, y + dy);
        cairo_text_path(cr, s.c_str());
    };
    // A stroke reaches half its width outside the glyph, so the width is doubled. With outline_w 6
    // and fat 2 it is 16: 8 outside, of which the fat stroke later covers 2 and leaves 6 showing.
    double ow = (st.outline_w + st.fat) * 2;
    if (st.shadow > 0) {
        path(st.shadow * 0.6, st.shadow);
        set(cr, st.shadow_col);
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, ow);
        cairo_stroke(cr);
    }
    path(0, 0);
    set(cr, st.outline);
    cairo_set_line_width(cr, ow);
    cairo_stroke_preserve(cr);
    // y_bearing is normally negative, the ink's top above the baseline, so the gradient spans the
    // inked height plus the fattening.
    vgrad(cr, y + e.y_bearing - st.fat, y + e.y_bearing + e.height + st.fat, st.top, st.bottom);
    if (st.fat > 0) {
        cairo_set_line_width(cr, st.fat * 2);
        cairo_stroke_preserve(cr);
    }
    cairo_fill_preserve(cr);
    if (st.inner_w > 0) {
        // Light rim along the upper left edges: the glyph minus a copy shifted
        // down right.
        cairo_save(cr);
        // Clipping to the glyph uses up the path. The rectangle and the shifted glyph, filled
        // even-odd, then paint everything outside the shifted copy, and the clip leaves just the
        // rim.
        cairo_clip(cr);
        cairo_rectangle(cr, x - 20, y + e.y_bearing - 20, e.x_advance + 40, e.height + 40);
        cairo_move_to(cr, x + st.inner_w * 0.6, y + st.inner_w);
        cairo_text_path(cr, s.c_str());
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.5);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    // The fill above keeps the path, so it is cleared here to stay out of the caller's next shape.
    cairo_new_path(cr);
}

void text_at(cairo_t* cr, const std::string& s, double size, double x, double y, const TextStyle& st) {
    cairo_save(cr);
    use_font(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, s.c_str(), &e);
    draw_text(cr, s, x, y, e, st);
    cairo_restore(cr);
}

double text(cairo_t* cr, const std::string& s, double size, double cx, double cy, const TextStyle& st,
            double max_w) {
    cairo_save(cr);
    use_font(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, s.c_str(), &e);
    if (max_w > 0 && e.width > max_w) {
        size *= max_w / e.width;
        use_font(cr, size);
        cairo_text_extents(cr, s.c_str(), &e);
    }
    // Subtracting the bearings centres the ink rather than the pen advance: with width 100,
    // bearing 4 and cx 50 the origin is -4 and the ink runs from 0 to 100.
    draw_text(cr, s, cx - e.width / 2 - e.x_bearing, cy - e.height / 2 - e.y_bearing, e, st);
    cairo_restore(cr);
    return size;
}

void paste(cairo_t* cr, const Canvas& c, double cx, double cy, double scale, bool mirror, double angle,
           double alpha) {
    cairo_save(cr);
    // The picture is drawn about its own middle, so it is mirrored and scaled first, then rotated,
    // and last moved to (cx, cy).
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, angle);
    cairo_scale(cr, mirror ? -scale : scale, scale);
    cairo_set_source_surface(cr, c.surface(), -c.w() / 2.0, -c.h() / 2.0);
    // The filter belongs to the source pattern, so it has to be set after the surface becomes the
    // source.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}

}  // namespace art
