// Buttons, badges, panels, the title and the full-screen pictures. Buttons
// share one recipe: a drop shadow, a dark soft outline, a lit gradient body, a
// lighter inner rim and a gloss on the upper half.
#include <algorithm>
#include <cmath>

#include "art.h"

namespace art {
namespace {

constexpr double kTau = 2 * kPi;

const Col kInk = pal::outline;

// The disc sits 2 right and 5 down of the button and has to be painted before it, so that only a
// crescent stays visible. cairo_arc extends whatever path is pending and cairo_fill clears it, so
// the path should be empty on entry.
void shadow_disc(cairo_t* cr, double cx, double cy, double r) {
    cairo_arc(cr, cx + 2, cy + 5, r, 0, kTau);
    set(cr, hex(0x0a1030, 0.35));
    cairo_fill(cr);
}

// Round candy button.
void disc_button(cairo_t* cr, double cx, double cy, double r, Col base) {
    shadow_disc(cr, cx, cy, r);
    cairo_arc(cr, cx, cy, r, 0, kTau);
    // The colour is chosen while the arc is still the pending path, since changing the source
    // leaves the path alone. The box passed is the disc's bounding square, which makes the shading
    // span exactly the button.
    lit(cr, cx - r, cy - r, 2 * r, 2 * r, base);
    fill_outline(cr, kInk, 3.5);
    // The inner rim runs 6 inside the edge. For the menu buttons with r = 54 that is radius 48,
    // and the 2.5 stroke covers 46.75 to 49.25.
    cairo_arc(cr, cx, cy, r - 6, 0, kTau);
    set(cr, with_alpha(shade(base, 1.35), 0.7));
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    gloss(cr, cx - r * 0.12, cy - r * 0.45, r * 0.62, r * 0.38, 0.6);
}

// Rounded bar button.
void bar_button(cairo_t* cr, double x, double y, double w, double h, Col base) {
    // Slightly under half the height, so the ends are almost but not quite half circles: h = 70
    // gives about 31.8 and h = 108 about 49.1.
    double r = h / 2.2;
    rounded_rect(cr, x + 2, y + 5, w, h, r);
    set(cr, hex(0x0a1030, 0.35));
    cairo_fill(cr);
    rounded_rect(cr, x, y, w, h, r);
    vgrad3(cr, y, y + h, shade(base, 1.3), base, shade(base, 0.75));
    fill_outline(cr, kInk, 3.5);
    // Inset by 5 on each side with the corner radius cut by the same 5, which keeps the rim
    // parallel to the edge round the corners. The bar has to be more than 11 high, or r - 5 is no
    // longer positive.
    rounded_rect(cr, x + 5, y + 5, w - 10, h - 10, r - 5);
    set(cr, with_alpha(shade(base, 1.4), 0.6));
    cairo_set_line_width(cr, 2.2);
    cairo_stroke(cr);
    // The gloss starts 6 below the top and is 38 % of the height, so for h = 70 it ends 32.6 down,
    // just above the middle at 35. Under a height of 50 it would cross the middle.
    rounded_rect(cr, x + 10, y + 6, w - 20, h * 0.38, r * 0.6);
    vgrad(cr, y + 6, y + 6 + h * 0.38, hex(0xffffff, 0.55), hex(0xffffff, 0.05));
    cairo_fill(cr);
}

// A framed panel: warm gold frame around a deep blue face.
void panel(cairo_t* cr, double x, double y, double w, double h, double frame = 14) {
    rounded_rect(cr, x + 4, y + 8, w, h, 30);
    set(cr, hex(0x0a1030, 0.4));
    cairo_fill(cr);
    rounded_rect(cr, x, y, w, h, 30);
    vgrad(cr, y, y + h, hex(0xffd25a), hex(0xf08a1a));
    fill_outline(cr, kInk, 4);
    // The face is the frame's rectangle shrunk by frame on all four sides. The 568 by 350 outcome
    // panel with the default 14 gets a face of 540 by 322.
    rounded_rect(cr, x + frame, y + frame, w - 2 * frame, h - 2 * frame, 22);
    vgrad(cr, y + frame, y + h - frame, hex(0x3478d0), hex(0x173c82));
    fill_outline(cr, hex(0xa85a10), 3);
    // This light strip belongs to the gold frame alone: with frame = 14 it runs from 5 to 13.4
    // below the top and stops before the face at 14. A frame under 12.5 would let it spill onto
    // the face.
    rounded_rect(cr, x + 6, y + 5, w - 12, frame * 0.6, 10);
    set(cr, hex(0xffffff, 0.35));
    cairo_fill(cr);
    // a few soft bubbles in the face
    Rng r(uint32_t(w * 7 + h));
    // The generator is seeded from the panel's size, so a panel of a given size gets the same
    // bubbles each time, while the two panels here differ: 568 * 7 + 350 = 4326 against 540 * 7 +
    // 360 = 4140. Each round draws x, y and then the radius; changing that order changes the
    // picture.
    for (int i = 0; i < 7; ++i) {
        // The centre stays at least 20 inside the face, and the radius goes up to 10, so no bubble
        // touches the frame. This needs a panel wider and higher than 2 * frame + 40, otherwise
        // the span turns negative.
        double bx = x + frame + 20 + r.uni() * (w - 2 * frame - 40),
               by = y + frame + 20 + r.uni() * (h - 2 * frame - 40);
        double br = r.range(4, 10);
        cairo_arc(cr, bx, by, br, 0, kTau);
        set(cr, hex(0xffffff, 0.08));
        cairo_fill_preserve(cr);
        set(cr, hex(0xffffff, 0.15));
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
    }
}

// White icon shape with a dark outline; the caller builds the path.
void icon_fill(cairo_t* cr, double lw = 4) {
    set(cr, kInk);
    // A stroke lies half inside and half outside its path, and the white fill painted afterwards
    // covers the inner half. Doubling the width therefore leaves a visible rim of lw: the default
    // 4 strokes 8 and shows 4. The preserve call keeps the path alive for that fill, and the final
    // fill clears it.
    cairo_set_line_width(cr, lw * 2);
    cairo_stroke_preserve(cr);
    set(cr, hex(0xffffff));
    cairo_fill(cr);
}

// Shadow and fattening follow the outline width, so a thinner outline gives lighter lettering as a
// whole: 5 gives 4 and 1.5, 3.5 gives 2.8 and 1.05. inner_w keeps whatever TextStyle starts with.
TextStyle white_text(double outline = 5) {
    TextStyle s;
    s.top = hex(0xffffff);
    s.bottom = hex(0xdff2ff);
    s.outline = kInk;
    s.outline_w = outline;
    s.shadow = outline * 0.8;
    s.fat = outline * 0.3;
    return s;
}

// Same proportions as white_text, plus an inner line of 3 that does not scale with the outline.
// Callers change single fields on the returned copy, as the failed outcome does with its two
// colours.
TextStyle gold_text(double outline = 6) {
    TextStyle s;
    s.top = hex(0xfff6a0);
    s.bottom = hex(0xffb21a);
    s.outline = kInk;
    s.outline_w = outline;
    s.shadow = outline * 0.8;
    s.inner_w = 3;
    s.fat = outline * 0.3;
    return s;
}

// HUD

Canvas timer_badge() {
    Canvas c(120, 132);
    cairo_t* cr = c.cr();
    // The disc spans 6 to 114 across and 18 to 126 down, which leaves the strip above 18 for the
    // crown. Its shadow reaches 116 and 130, still inside the 120 by 132 canvas.
    double cx = 60, cy = 72, r = 54;
    // stopwatch crown and side button
    rounded_rect(cr, 50, 4, 20, 14, 4);
    vgrad(cr, 4, 18, hex(0xffe070), hex(0xe08a10));
    fill_outline(cr, kInk, 3);
    // The side button is drawn around its own origin and then turned. It sits 40 right of and 42
    // above the dial's centre, about 44 degrees off the vertical, so a turn of 0.75 radians, about
    // 43 degrees, makes it point straight outward. The restore brings back canvas coordinates for
    // everything below.
    cairo_save(cr);
    cairo_translate(cr, 100, 30);
    cairo_rotate(cr, 0.75);
    rounded_rect(cr, -7, -6, 14, 12, 3);
    vgrad(cr, -6, 6, hex(0xffe070), hex(0xe08a10));
    fill_outline(cr, kInk, 3);
    cairo_restore(cr);
    // Crown and side button are already painted at this point, so the shadow and the body cover
    // their inner ends and they look attached from behind.
    cairo_arc(cr, cx + 2, cy + 4, r, 0, kTau);
    set(cr, hex(0x0a1030, 0.35));
    cairo_fill(cr);
    cairo_arc(cr, cx, cy, r, 0, kTau);
    lit(cr, cx - r, cy - r, 2 * r, 2 * r, hex(0xffb52a));
    fill_outline(cr, kInk, 3.5);
    cairo_arc(cr, cx, cy, r - 11, 0, kTau);
    cairo_pattern_t* g = cairo_pattern_create_radial(cx - 10, cy - 14, 5, cx, cy, r - 10);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.16, 0.26, 0.52);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.05, 0.10, 0.26);
    cairo_set_source(cr, g);
    // The context holds its own reference to the source, so the pattern can be released right
    // after being set. The other hand-made gradients in these functions do the same; without it
    // each picture would leak one.
    cairo_pattern_destroy(g);
    fill_outline(cr, hex(0x8a4a08), 3);
    // Twelve marks, 30 degrees apart, run from radius 46 to 50, on the amber ring between the
    // dial's edge at 43 and the rim at 54. Each move_to begins a separate piece, so a single
    // stroke after the loop draws them all.
    for (int i = 0; i < 12; ++i) {
        double a = i * kTau / 12;
        cairo_move_to(cr, cx + (r - 4) * std::cos(a), cy + (r - 4) * std::sin(a));
        cairo_line_to(cr, cx + (r - 8) * std::cos(a), cy + (r - 8) * std::sin(a));
    }
    set(cr, hex(0x8a4a08));
    cairo_set_line_width(cr, 2.2);
    cairo_stroke(cr);
    gloss(cr, cx - 8, cy - 38, 26, 8, 0.5);
    return c;
}

// Only the frame, the two wells and a sample fish are drawn; the number well on the right is left
// empty. The fish is pasted after the wells so that it lies on top, at 52, 55, just under the
// round well's centre.
Canvas target_board() {
    Canvas c(260, 110);
    cairo_t* cr = c.cr();
    rounded_rect(cr, 6, 10, 250, 96, 28);
    set(cr, hex(0x0a1030, 0.35));
    cairo_fill(cr);
    rounded_rect(cr, 4, 5, 250, 96, 28);
    vgrad(cr, 5, 101, hex(0xffd25a), hex(0xf08a1a));
    fill_outline(cr, kInk, 3.5);
    // icon well on the left, number well on the right
    cairo_arc(cr, 52, 53, 38, 0, kTau);
    vgrad(cr, 15, 91, hex(0x8fe0ff), hex(0x2f8fd8));
    fill_outline(cr, hex(0xa85a10), 3);
    rounded_rect(cr, 98, 17, 146, 72, 20);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 17, 0, 89);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.08, 0.16, 0.38);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.05, 0.10, 0.26);
    cairo_set_source(cr, g);
    cairo_pattern_destroy(g);
    fill_outline(cr, hex(0xa85a10), 3);
    Canvas fish = creature(1, 1);
    paste(cr, fish, 52, 55, 0.62);
    rounded_rect(cr, 14, 8, 232, 12, 6);
    set(cr, hex(0xffffff, 0.35));
    cairo_fill(cr);
    return c;
}

Canvas fish_count() {
    Canvas c(40, 40);
    cairo_t* cr = c.cr();
    // A lit disc of radius 17 with a flat darker one of 12.5 on top leaves a raised ring 4.5 wide.
    cairo_arc(cr, 20, 21, 17, 0, kTau);
    lit(cr, 3, 4, 34, 34, hex(0xff5a4a));
    fill_outline(cr, kInk, 2.5);
    cairo_arc(cr, 20, 21, 12.5, 0, kTau);
    set(cr, hex(0x8a1a2a));
    cairo_fill(cr);
    gloss(cr, 17, 10, 9, 4, 0.6);
    return c;
}

// The bubble button and what sits inside it, all on one 250 canvas.
constexpr int kBub = 250;
// The centre is 125, and the shell's edge at 112 spans 13 to 237 of the canvas. Back and water
// stop at 104, inside the white inner rim, which reaches in to 106.75, so nothing shows outside
// the shell. Layers on the same canvas size and centre can be stacked with no offsets; a change to
// one of these values moves them all together.
constexpr double kBc = kBub / 2.0, kBr = 112, kInner = 104;

Canvas bubble_button() {
    Canvas c(kBub, kBub);
    cairo_t* cr = c.cr();
    cairo_arc(cr, kBc, kBc, kBr, 0, kTau);
    // The glass is fully clear at the highlight, 12 % opaque at 70 % of the way out and 60 % at
    // the edge, so whatever is drawn beneath stays visible through the middle.
    cairo_pattern_t* g = cairo_pattern_create_radial(kBc - 20, kBc - 25, 10, kBc, kBc, kBr);
    cairo_pattern_add_color_stop_rgba(g, 0, 0.85, 0.97, 1, 0.0);
    cairo_pattern_add_color_stop_rgba(g, 0.7, 0.75, 0.93, 1, 0.12);
    cairo_pattern_add_color_stop_rgba(g, 1, 0.7, 0.92, 1, 0.6);
    cairo_set_source(cr, g);
    cairo_pattern_destroy(g);
    cairo_fill_preserve(cr);
    set(cr, hex(0x1d5a98, 0.9));
    cairo_set_line_width(cr, 3.5);
    cairo_stroke(cr);
    cairo_arc(cr, kBc, kBc, kBr - 4, 0, kTau);
    set(cr, hex(0xffffff, 0.65));
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    // curved gloss at the top left, small one at the bottom right
    cairo_new_path(cr);
    // Angles grow clockwise here because y points down, so 1.08 to 1.55 pi runs over the upper
    // left. The outer arc has radius 98, and the inner one returns at 78 over a shorter span,
    // which slants the crescent's ends. The return has to be arc_negative: cairo_arc would go the
    // long way round the circle instead.
    cairo_arc(cr, kBc, kBc, kBr - 14, kPi * 1.08, kPi * 1.55);
    cairo_arc_negative(cr, kBc, kBc, kBr - 34, kPi * 1.5, kPi * 1.12);
    cairo_close_path(cr);
    set(cr, hex(0xffffff, 0.75));
    cairo_fill(cr);
    cairo_new_path(cr);
    cairo_arc(cr, kBc, kBc, kBr - 12, kPi * 0.15, kPi * 0.35);
    set(cr, hex(0xffffff, 0.5));
    cairo_set_line_width(cr, 6);
    cairo_stroke(cr);
    sparkle(cr, kBc - 66, kBc - 36, 9, 0.95);
    return c;
}

// Unlike the shell, this disc uses opaque colours, so it hides what is behind the bubble. The
// gradient's bright point is moved up and left to agree with the shell's gloss.
Canvas bubble_back() {
    Canvas c(kBub, kBub);
    cairo_t* cr = c.cr();
    cairo_arc(cr, kBc, kBc, kInner, 0, kTau);
    cairo_pattern_t* g = cairo_pattern_create_radial(kBc - 25, kBc - 30, 10, kBc, kBc, kInner);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.78, 0.95, 1);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.35, 0.68, 0.93);
    cairo_set_source(cr, g);
    cairo_pattern_destroy(g);
    cairo_fill(cr);
    return c;
}

Canvas play_triangle() {
    Canvas c(kBub, kBub);
    cairo_t* cr = c.cr();
    // Builds only the path and leaves source and painting to the caller, so the same shape serves
    // for the shadow at an offset of 3, 5 and for the body at 0, 0.
    auto tri = [&](double dx, double dy) {
        std::vector<P> pts = {
            {kBc - 30 + dx, kBc - 50 + dy}, {kBc + 52 + dx, kBc + dy}, {kBc - 30 + dx, kBc + 50 + dy}};
        cairo_new_path(cr);
        // rounded corners
        for (size_t i = 0; i < 3; ++i) {
            // The path starts in the middle of a side, and each curve runs to the middle of the
            // next one with the corner between them as both control points. For i = 0 it goes from
            // 136, 100 to 136, 150 around the corner at 177, 125, and its tip reaches only x =
            // 166.75. The third curve ends where the first began, so the shape closes without a
            // seam.
            P a = pts[i], b = pts[(i + 1) % 3], m = {(a.x + b.x) / 2, (a.y + b.y) / 2};
            if (i == 0) cairo_move_to(cr, m.x, m.y);
            P nb = pts[(i + 2) % 3];
            P m2 = {(b.x + nb.x) / 2, (b.y + nb.y) / 2};
            cairo_curve_to(cr, b.x, b.y, b.x, b.y, m2.x, m2.y);
        }
        cairo_close_path(cr);
    };
    tri(3, 5);
    set(cr, hex(0x0a1030, 0.3));
    cairo_fill(cr);
    tri(0, 0);
    vgrad(cr, kBc - 50, kBc + 50, hex(0xfff070), hex(0xff9a1a));
    fill_outline(cr, kInk, 4);
    gloss(cr, kBc - 10, kBc - 20, 22, 14, 0.65);
    return c;
}

// Water sloshing in the bubble: the back layer deep blue, the front one a
// see-through lighter blue with foam. Six frames make one sway.
Canvas bubble_water(int frame, bool front) {
    Canvas c(kBub, kBub);
    cairo_t* cr = c.cr();
    // Frame 1 is phase 0 and frame 4 half a turn. A frame 7 would equal frame 1, which is why the
    // six pictures loop without a jump; the frame number has to start at 1 to agree with the file
    // names.
    double ph = kTau * (frame - 1) / 6;
    // The two layers lean with opposite signs, and the front one is shifted by 1.2 radians, so
    // they rock against each other instead of moving as one sheet.
    double tilt = (front ? -0.16 : 0.13) * std::sin(ph + (front ? 1.2 : 0));
    // Larger y is lower. The back surface swings around 147 and the front one around 163, both by
    // 4, so a band of the deep layer stays visible above the front water in the middle. In frame 1
    // they stand at 151 and 167.
    double level = kBc + (front ? 38 : 22) + 4 * std::cos(ph);
    cairo_arc(cr, kBc, kBc, kInner, 0, kTau);
    // From here on all drawing is cut to the inner circle, so the water can be built as a plain
    // shape across the whole square. The clip is not lifted again, because nothing outside the
    // circle is needed on this canvas.
    cairo_clip(cr);
    // Height of the surface at x: the level, the lean around the centre, and a ripple about 126
    // long. The sign on ph sends the front ripple right and the back one left. Fill and foam line
    // both use this function, so they always agree.
    auto surface_y = [&](double x) {
        return level + tilt * (x - kBc) + 3.5 * std::sin(x * 0.05 + ph * (front ? -1 : 1));
    };
    cairo_new_path(cr);
    cairo_move_to(cr, 0, kBub);
    // 250 divides evenly by 5, so the last point falls exactly on the right edge. A step that does
    // not divide the width would leave a slanted cut there.
    for (int x = 0; x <= kBub; x += 5) cairo_line_to(cr, x, surface_y(x));
    cairo_line_to(cr, kBub, kBub);
    cairo_close_path(cr);
    if (front) {
        vgrad(cr, level - 20, kBub, hex(0x8fe6ff, 0.55), hex(0x2f9ee0, 0.75));
    } else {
        vgrad(cr, level - 20, kBub, hex(0x2f8fd8, 0.95), hex(0x0f4f9a, 1.0));
    }
    cairo_fill(cr);
    // The surface is traced a second time as an open line, because stroking the filled shape would
    // also draw its sides and bottom.
    cairo_new_path(cr);
    for (int x = 0; x <= kBub; x += 5) {
        if (x == 0)
            cairo_move_to(cr, x, surface_y(x));
        else
            cairo_line_to(cr, x, surface_y(x));
    }
    set(cr, front ? hex(0xffffff, 0.85) : hex(0x9fe4ff, 0.8));
    cairo_set_line_width(cr, front ? 4 : 3);
    cairo_stroke(cr);
    if (front) {
        // Each row holds x, depth below the level, and radius.
        const double bx[][3] = {{80, 40, 5}, {150, 60, 3.5}, {120, 25, 4}, {175, 35, 3}};
        for (auto& b : bx) {
            // A bubble climbs 8 over one loop and then wraps to its lowest point, with x shifting
            // its start so they do not wrap together. At x = 80 it is 6.4 up in frame 1, 7.7 in
            // frame 2 and 1.1 in frame 3. Dividing by 6.0 matters: whole-number division would
            // give 0 in all six frames.
            double y = level + b[1] - 8 * std::fmod((frame - 1) / 6.0 + b[0] * 0.01, 1.0);
            cairo_arc(cr, b[0], y, b[2], 0, kTau);
            set(cr, hex(0xffffff, 0.6));
            cairo_set_line_width(cr, 1.5);
            cairo_stroke(cr);
        }
    }
    return c;
}

// Menu icons

void speaker(cairo_t* cr, double cx, double cy) {
    // Starts from an empty path, because icon_fill paints everything the path holds, including
    // leftovers.
    cairo_new_path(cr);
    cairo_move_to(cr, cx - 30, cy - 11);
    cairo_line_to(cr, cx - 16, cy - 11);
    cairo_line_to(cr, cx + 2, cy - 27);
    cairo_line_to(cr, cx + 2, cy + 27);
    cairo_line_to(cr, cx - 16, cy + 11);
    cairo_line_to(cr, cx - 30, cy + 11);
    cairo_close_path(cr);
    icon_fill(cr);
}

Canvas sound_button(bool on) {
    Canvas c(124, 124);
    cairo_t* cr = c.cr();
    disc_button(cr, 60, 60, 54, on ? hex(0xff9a2a) : hex(0xa0a8c0));
    speaker(cr, 56, 61);
    if (on) {
        // Two sound waves at radii 14 and 25, each an arc of about 92 degrees facing right. Every
        // arc is stroked in dark at 12 and then in white at 5, leaving a rim of 3.5 on either
        // side. The outer wave's dark stroke starts at radius 19, clear of the inner wave's white,
        // which ends at 16.5.
        for (int i = 0; i < 2; ++i) {
            double r = 14 + i * 11;
            for (int pass = 0; pass < 2; ++pass) {
                cairo_new_path(cr);
                cairo_arc(cr, 60, 61, r, -0.8, 0.8);
                set(cr, pass ? hex(0xffffff) : kInk);
                cairo_set_line_width(cr, pass ? 5 : 12);
                cairo_stroke(cr);
            }
        }
    } else {
        // Both bars of the cross share one path, so all the dark is laid down before any red.
        // Finishing one bar at a time would run the second bar's rim across the first.
        for (int pass = 0; pass < 2; ++pass) {
            cairo_new_path(cr);
            cairo_move_to(cr, 68, 49);
            cairo_line_to(cr, 90, 73);
            cairo_move_to(cr, 90, 49);
            cairo_line_to(cr, 68, 73);
            set(cr, pass ? hex(0xf0483e) : kInk);
            cairo_set_line_width(cr, pass ? 6 : 13);
            cairo_stroke(cr);
        }
    }
    return c;
}

Canvas share_button() {
    Canvas c(124, 124);
    cairo_t* cr = c.cr();
    disc_button(cr, 60, 60, 54, hex(0xf05a9a));
    P a = {44, 61}, b = {76, 42}, d = {76, 80};
    // One path runs from the upper knob through the left one to the lower, first as a wide dark
    // stroke and then as a narrow white one. The knobs are painted afterwards and hide the line
    // ends.
    for (int pass = 0; pass < 2; ++pass) {
        cairo_new_path(cr);
        cairo_move_to(cr, b.x, b.y);
        cairo_line_to(cr, a.x, a.y);
        cairo_line_to(cr, d.x, d.y);
        set(cr, pass ? hex(0xffffff) : kInk);
        cairo_set_line_width(cr, pass ? 5 : 12);
        cairo_stroke(cr);
    }
    for (P p : {a, b, d}) {
        cairo_new_path(cr);
        cairo_arc(cr, p.x, p.y, 10, 0, kTau);
        icon_fill(cr, 3.5);
    }
    return c;
}

Canvas home_button() {
    Canvas c(112, 112);
    cairo_t* cr = c.cr();
    disc_button(cr, 54, 54, 49, hex(0x3a8ff0));
    cairo_new_path(cr);
    // The outline goes clockwise from the roof's peak, and the door is a notch in it, so the
    // button's own colour shows through there. The notch is 12 wide, and the 3.5 rim on each side
    // leaves 5 of it open.
    cairo_move_to(cr, 54, 27);
    cairo_line_to(cr, 80, 52);
    cairo_line_to(cr, 72, 52);
    cairo_line_to(cr, 72, 78);
    cairo_line_to(cr, 60, 78);
    cairo_line_to(cr, 60, 63);
    cairo_line_to(cr, 48, 63);
    cairo_line_to(cr, 48, 78);
    cairo_line_to(cr, 36, 78);
    cairo_line_to(cr, 36, 52);
    cairo_line_to(cr, 28, 52);
    cairo_close_path(cr);
    icon_fill(cr, 3.5);
    return c;
}

Canvas next_button() {
    Canvas c(112, 112);
    cairo_t* cr = c.cr();
    disc_button(cr, 54, 54, 49, hex(0x4cc43a));
    cairo_new_path(cr);
    // The arrow is symmetric about y = 55: the shaft runs from 46 to 64 and the head from 30 to
    // 80. Keep both pairs balanced when moving a point.
    cairo_move_to(cr, 30, 46);
    cairo_line_to(cr, 54, 46);
    cairo_line_to(cr, 54, 30);
    cairo_line_to(cr, 80, 55);
    cairo_line_to(cr, 54, 80);
    cairo_line_to(cr, 54, 64);
    cairo_line_to(cr, 30, 64);
    cairo_close_path(cr);
    icon_fill(cr, 3.5);
    return c;
}

Canvas video_button() {
    Canvas c(84, 84);
    cairo_t* cr = c.cr();
    disc_button(cr, 41, 40, 36, hex(0x9b5cf0));
    cairo_new_path(cr);
    rounded_rect(cr, 18, 27, 34, 26, 6);
    icon_fill(cr, 3);
    // The camera body is finished before the lens is begun, so the lens gets its own dark rim,
    // which also marks the seam where the two meet at x = 52.
    cairo_new_path(cr);
    cairo_move_to(cr, 52, 37);
    cairo_line_to(cr, 66, 29);
    cairo_line_to(cr, 66, 51);
    cairo_line_to(cr, 52, 43);
    cairo_close_path(cr);
    icon_fill(cr, 3);
    cairo_new_path(cr);
    cairo_move_to(cr, 30, 33);
    cairo_line_to(cr, 41, 40);
    cairo_line_to(cr, 30, 47);
    cairo_close_path(cr);
    set(cr, hex(0xf0483e));
    cairo_fill(cr);
    return c;
}

Canvas level_button() {
    Canvas c(180, 180);
    cairo_t* cr = c.cr();
    rounded_rect(cr, 9, 13, 164, 162, 36);
    set(cr, hex(0x0a1030, 0.35));
    cairo_fill(cr);
    rounded_rect(cr, 6, 6, 164, 162, 36);
    vgrad(cr, 6, 168, hex(0x6fe0ff), hex(0x1f88d8));
    fill_outline(cr, kInk, 4);
    // The dark well ends at 150, and its gradient uses the same 24 to 150, so the two have to be
    // changed together. The well stays blank, as no number is drawn here.
    rounded_rect(cr, 24, 24, 128, 126, 28);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 24, 0, 150);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.10, 0.20, 0.46);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.05, 0.10, 0.28);
    cairo_set_source(cr, g);
    cairo_pattern_destroy(g);
    fill_outline(cr, hex(0x125a9a), 3);
    rounded_rect(cr, 18, 10, 140, 12, 6);
    set(cr, hex(0xffffff, 0.5));
    cairo_fill(cr);
    // little bubbles on the frame
    for (auto b : std::vector<P>{{22, 150}, {150, 30}, {156, 146}}) {
        cairo_arc(cr, b.x, b.y, 4, 0, kTau);
        set(cr, hex(0xffffff, 0.6));
        cairo_fill(cr);
    }
    return c;
}

void stars(cairo_t* cr, double cx, double cy, int n, double r) {
    for (int i = 0; i < n; ++i) {
        // The row is centred on cx with a step of 2.1 r. Three stars at cx = 150 and r = 17 land
        // at 114.3, 150 and 185.7, while a single star lands on cx itself.
        double x = cx + (i - (n - 1) / 2.0) * r * 2.1;
        // Only a row of three is arched: the outer two drop by a quarter of r and the middle one
        // grows by a fifth. With r = 34 that means 8.5 lower and a radius of 40.8.
        double y = cy + (n == 3 && i != 1 ? r * 0.25 : 0);
        double rr = (n == 3 && i == 1) ? r * 1.2 : r;
        star(cr, x, y, rr, rr * 0.48, 5);
        lit(cr, x - rr, y - rr, 2 * rr, 2 * rr, hex(0xffd23a));
        fill_outline(cr, kInk, 3);
        gloss(cr, x - rr * 0.2, y - rr * 0.4, rr * 0.35, rr * 0.2, 0.7);
    }
}

Canvas mode_button(bool hard) {
    Canvas c(300, 150);
    cairo_t* cr = c.cr();
    bar_button(cr, 10, 30, 280, 108, hard ? hex(0xf0503e) : hex(0x4cc43a));
    text(cr, hard ? "HARD" : "EASY", 62, 150, 86, white_text(5), 230);
    // Painted last because the row sits at y = 24 and overlaps the bar's upper edge at 30. The
    // middle star of three reaches up to 3.6, so there is little room left above.
    stars(cr, 150, 24, hard ? 3 : 1, 17);
    return c;
}

Canvas select_level() {
    Canvas c(620, 140);
    cairo_t* cr = c.cr();
    Col red = hex(0xf0503e);
    // folded tails
    for (int s : {-1, 1}) {
        // s mirrors each side about x = 310. The tails run from 80 out to 10 and from 540 out to
        // 610, and their inner ends lie under the band, which covers 60 to 560 and is therefore
        // painted after them.
        double x0 = 310 + s * 230, x1 = 310 + s * 300;
        cairo_new_path(cr);
        cairo_move_to(cr, x0, 40);
        cairo_line_to(cr, x1, 40);
        cairo_line_to(cr, x1 - s * 24, 77);
        cairo_line_to(cr, x1, 114);
        cairo_line_to(cr, x0, 114);
        cairo_close_path(cr);
        set(cr, shade(red, 0.75));
        fill_outline(cr, kInk, 3.5);
        cairo_new_path(cr);
        // The darker triangle joins the band's lower corner, at x = 60 or 560 and y = 104, to the
        // tail behind it, so the ribbon seems to fold back.
        cairo_move_to(cr, x0, 114);
        cairo_line_to(cr, 310 + s * 250, 126);
        cairo_line_to(cr, 310 + s * 250, 104);
        cairo_close_path(cr);
        set(cr, shade(red, 0.5));
        fill_outline(cr, kInk, 3);
    }
    cairo_new_path(cr);
    cairo_move_to(cr, 60, 14);
    // Ends at 14 with control points at 4 lift the middle by 7.5, to 6.5. The lower edge bends by
    // the same amount, from 104 to 96.5, so the band stays 90 high along its length.
    cairo_curve_to(cr, 200, 4, 420, 4, 560, 14);
    cairo_line_to(cr, 560, 104);
    cairo_curve_to(cr, 420, 94, 200, 94, 60, 104);
    cairo_close_path(cr);
    vgrad3(cr, 8, 104, shade(red, 1.3), red, shade(red, 0.8));
    fill_outline(cr, kInk, 4);
    cairo_new_path(cr);
    cairo_move_to(cr, 72, 24);
    cairo_curve_to(cr, 200, 15, 420, 15, 548, 24);
    set(cr, hex(0xffffff, 0.45));
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    text(cr, "SELECT LEVEL", 54, 310, 56, gold_text(5), 460);
    return c;
}

Canvas black_sheet() {
    Canvas c(kWide, 768);
    // One colour for every pixel: black at an alpha of about 0.59, which dims what lies below
    // without hiding it.
    c.per_pixel([](double, double) { return Col{0, 0, 0, 150 / 255.0}; });
    return c;
}

Canvas outcome(bool won) {
    Canvas c(600, 400);
    cairo_t* cr = c.cr();
    panel(cr, 16, 40, 568, 350);
    if (won) {
        // The stars come after the panel because they straddle its top edge at y = 40; the middle
        // one reaches up to about 21.
        stars(cr, 300, 62, 3, 34);
        text(cr, "LEVEL COMPLETED!", 52, 300, 150, gold_text(5), 500);
        // a happy fish between the words and the hint
        Canvas f = creature(7, 4);
        paste(cr, f, 300, 248, 1.0);
        sparkle(cr, 210, 230, 10);
        sparkle(cr, 400, 262, 8);
    } else {
        // Only the two fill colours are replaced, so outline, shadow and inner line remain those
        // of the winning text.
        TextStyle st = gold_text(5);
        st.top = hex(0xffb0a0);
        st.bottom = hex(0xf0403a);
        text(cr, "LEVEL FAILED", 56, 300, 104, st, 500);
        // the line snapped: its top half, a zigzag break, the hook falling away
        cairo_new_path(cr);
        cairo_move_to(cr, 300, 150);
        cairo_line_to(cr, 300, 198);
        cairo_line_to(cr, 292, 205);
        cairo_line_to(cr, 306, 212);
        // A move instead of a line leaves the gap in the snapped line, while both halves stay in
        // one path and get the same dark and light strokes. Widths of 7 and 3 leave a rim of 2 on
        // each side.
        cairo_move_to(cr, 318, 228);
        cairo_line_to(cr, 310, 236);
        cairo_line_to(cr, 322, 244);
        cairo_line_to(cr, 322, 262);
        set(cr, kInk);
        cairo_set_line_width(cr, 7);
        cairo_stroke_preserve(cr);
        set(cr, hex(0xf4f8ff));
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
        cairo_save(cr);
        // The origin moves to the lower end of the line, so the hook can be turned by 0.5 radians
        // and still hang from that point. Moving the line's end means moving this too.
        cairo_translate(cr, 322, 262);
        cairo_rotate(cr, 0.5);
        cairo_new_path(cr);
        cairo_move_to(cr, 0, 0);
        cairo_line_to(cr, 0, 20);
        // The half circle begins at 0, 20, where the shank ends, so no joining line appears. It
        // passes through the bottom and comes up at -14, 20, from where the short barb continues.
        cairo_arc(cr, -7, 20, 7, 0, kPi);
        cairo_line_to(cr, -14, 12);
        set(cr, kInk);
        cairo_set_line_width(cr, 6);
        cairo_stroke_preserve(cr);
        set(cr, hex(0xd8e0ee));
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
        cairo_restore(cr);
        Canvas f = creature(2, 1);
        paste(cr, f, 190, 250, 0.85, true);
        Canvas g = creature(1, 12);
        paste(cr, g, 430, 240, 0.85);
    }
    text(cr, "Tap to continue", 30, 300, 345, white_text(3.5), 420);
    return c;
}

Canvas exit_panel() {
    Canvas c(560, 380);
    cairo_t* cr = c.cr();
    panel(cr, 10, 10, 540, 360);
    text(cr, "Do you want", 52, 280, 82, white_text(5), 470);
    text(cr, "to quit?", 52, 280, 146, white_text(5), 470);
    // a small clownfish peeking in from the side
    Canvas f = creature(1, 6);
    paste(cr, f, 470, 196, 0.7, false, 0.15);
    return c;
}

Canvas yes_no(bool yes) {
    Canvas c(180, 84);
    cairo_t* cr = c.cr();
    bar_button(cr, 6, 4, 166, 70, yes ? hex(0x4cc43a) : hex(0xf0503e));
    // 89 is the middle of the bar, 6 + 166 / 2.
    text(cr, yes ? "YES" : "NO", 38, 89, 38, white_text(4), 130);
    return c;
}

// The title: each letter its own colour, riding a gentle arch.
void draw_title(cairo_t* cr, double cx, double cy, double width) {
    const std::string word = "Quillmoor";
    // One colour per letter, nine of each. The loop indexes this table by letter without a check,
    // so a longer word needs more entries. It also takes the word byte by byte, which suits plain
    // ASCII only.
    const uint32_t cols[] = {0xff7a2a, 0xffc928, 0x6cd23a, 0x2fc4b0, 0x3a9ff0,
                             0x9b6cf0, 0xff5fa8, 0xff5a4a, 0xffa02a};
    double size = 150;
    // The word is measured at a trial size of 150, and the size is then scaled to make it fit
    // width. It is measured again because advances need not scale exactly, and the centring below
    // depends on the real total.
    double total = text_advance(cr, word, size);
    size *= width / total;
    total = text_advance(cr, word, size);
    double x = cx - total / 2;
    double base = cy + size * 0.3;
    for (size_t i = 0; i < word.size(); ++i) {
        std::string ch(1, word[i]);
        double adv = text_advance(cr, ch, size);
        // Runs from 0 at the first letter to 1 at the last, here in steps of 1/8. The word needs
        // at least two letters, or this divides by zero.
        double t = double(i) / (word.size() - 1);
        // Zero at both ends and 14 % of the size at the middle letter, which gives the arch.
        double lift = size * 0.14 * std::sin(kPi * t);
        cairo_save(cr);
        // The origin goes to the middle of the letter's foot, so each letter turns about its own
        // base. That is why the text is then drawn from -adv / 2.
        cairo_translate(cr, x + adv / 2, base - lift);
        // The letters fan out from -0.11 to 0.11 radians, with an alternating wobble of 0.03 on
        // top: the first ends up at -0.14 and the last, also an even index, at 0.08.
        cairo_rotate(cr, (t - 0.5) * 0.22 + ((i % 2) ? 0.03 : -0.03));
        TextStyle st;
        Col c = hex(cols[i]);
        st.top = shade(c, 1.45);
        st.bottom = shade(c, 0.9);
        st.outline = kInk;
        // These widths are fractions of the fitted size, so the lettering looks alike in the title
        // picture and on the loading screen, which ask for different widths.
        st.outline_w = size * 0.055;
        st.shadow = size * 0.05;
        st.inner_w = size * 0.03;
        st.fat = size * 0.03;
        text_at(cr, ch, size, -adv / 2, 0, st);
        cairo_restore(cr);
        x += adv;
    }
}

Canvas title() {
    Canvas c(700, 240);
    cairo_t* cr = c.cr();
    // a wave swoosh under the letters
    cairo_new_path(cr);
    cairo_move_to(cr, 30, 176);
    cairo_curve_to(cr, 200, 150, 480, 206, 670, 166);
    cairo_curve_to(cr, 610, 214, 300, 228, 50, 200);
    cairo_close_path(cr);
    // The swoosh is painted before the letters so that they stand in front of it.
    vgrad(cr, 150, 226, hex(0x6fe0ff), hex(0x1f88d8));
    fill_outline(cr, kInk, 4);
    cairo_new_path(cr);
    cairo_move_to(cr, 70, 186);
    cairo_curve_to(cr, 220, 168, 440, 204, 610, 180);
    set(cr, hex(0xffffff, 0.7));
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    draw_title(cr, 350, 122, 630);
    sparkle(cr, 36, 60, 14);
    sparkle(cr, 668, 70, 11);
    for (auto b : std::vector<P>{{640, 206}, {674, 180}, {24, 172}}) {
        cairo_arc(cr, b.x, b.y, 7, 0, kTau);
        set(cr, hex(0xffffff, 0.3));
        cairo_fill_preserve(cr);
        set(cr, hex(0xffffff, 0.9));
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
    }
    return c;
}

// Full-screen pictures

// The splash is scaled to the window without the menus' squeeze, so on the
// 5:3 screen its 1024 columns are shown 1280 wide. It is drawn for that
// screen: laid out across 1280 and pressed to 80 % width, which the stretch
// undoes (the sun round, the letters upright).
Canvas studio_splash() {
    Canvas c(1024, 768, true);
    cairo_t* cr = c.cr();
    Col top = hex(0x3a2a8a), mid = hex(0xff7a7a), low = hex(0xffd27a);
    c.per_pixel([&](double, double y) {
        // The sky fades in two parts down to the horizon at y = 520, with the change of colour
        // pair at y = 312. Rows below the horizon give t above 1, and the min holds them at the
        // last colour; the sea covers them later.
        double t = y / 520;
        if (t < 0.6) return mix(top, mid, t / 0.6);
        return mix(mid, low, std::min(1.0, (t - 0.6) / 0.4));
    });
    // Has to come after the sky, which is filled pixel by pixel over the real 1024 columns.
    // Everything drawn below uses x from 0 to kWide and is pressed into the canvas by this scale.
    cairo_scale(cr, 1024.0 / kWide, 1);
    const double w = kWide, cx = kWide / 2.0, m = kWideMargin;
    // setting sun sitting on the sea
    cairo_arc(cr, cx, 520, 150, kPi, 0);
    // The arc from pi to 0 passes over the top, so it is the upper half of the sun, and closing it
    // draws the flat edge along the horizon.
    cairo_close_path(cr);
    vgrad(cr, 370, 520, hex(0xfff3b0), hex(0xffa03a));
    cairo_fill(cr);
    cairo_rectangle(cr, 0, 520, w, 248);
    vgrad(cr, 520, 768, hex(0x2a7fc8), hex(0x0f2f6a));
    cairo_fill(cr);
    for (int i = 0; i < 8; ++i) {
        // The glints spread out, shorten and fade towards the viewer: the first is at 535, 260
        // long at 0.55 opacity, and the last at 731, 106 long at 0.2.
        double y = 535 + i * i * 4.0, len = 260 - i * 22;
        rounded_rect(cr, cx - len / 2, y, len, 5, 2.5);
        set(cr, hex(0xffd27a, 0.55 - i * 0.05));
        cairo_fill(cr);
    }
    // the cove: two headlands, a lighthouse on the right one
    for (int s : {-1, 1}) {
        cairo_new_path(cr);
        // Each headland is measured inward from its own screen edge, and subtracting s times a
        // distance moves towards the middle on both sides, so one set of numbers gives mirrored
        // shapes.
        double x0 = s < 0 ? 0 : w;
        cairo_move_to(cr, x0, 560);
        cairo_curve_to(cr, x0 - s * 120, 560, x0 - s * 200, 520, x0 - s * 250, 525);
        cairo_curve_to(cr, x0 - s * 300, 528, x0 - s * 320, 510, x0 - s * 300, 480);
        cairo_curve_to(cr, x0 - s * 260, 430, x0 - s * 150, 400, x0, 390);
        cairo_close_path(cr);
        set(cr, hex(0x24184e));
        cairo_fill(cr);
    }
    // The lighthouse keeps its place on the right headland, which ends at
    // the right edge.
    const double ly = 24, lx = w - 1024;
    rounded_rect(cr, lx + 862, 300 + ly, 34, 100, 6);
    set(cr, hex(0xffffff));
    cairo_fill(cr);
    for (double y : {322.0, 360.0}) {
        cairo_rectangle(cr, lx + 862, y + ly, 34, 14);
        set(cr, hex(0xf0483e));
        cairo_fill(cr);
    }
    cairo_move_to(cr, lx + 856, 300 + ly);
    cairo_line_to(cr, lx + 879, 276 + ly);
    cairo_line_to(cr, lx + 902, 300 + ly);
    cairo_close_path(cr);
    set(cr, hex(0x24184e));
    cairo_fill(cr);
    // The beam fans out to the left from a point just under the roof's tip. It is mostly
    // transparent and comes last, so it tints the roof and sky instead of hiding them.
    cairo_move_to(cr, lx + 879, 292 + ly);
    cairo_line_to(cr, lx + 760, 250 + ly);
    cairo_line_to(cr, lx + 770, 300 + ly);
    cairo_close_path(cr);
    set(cr, hex(0xfff3b0, 0.35));
    cairo_fill(cr);
    // first stars and two gulls
    Rng r(41);
    // The stars stay at y = 300 or higher, clear of the sun, whose top is at 370.
    for (int i = 0; i < 18; ++i)
        sparkle(cr, r.range(20, w - 20), r.range(15, 300), r.range(2.5, 6), r.range(0.4, 0.9));
    for (auto g : std::vector<P>{{m + 300, 330}, {m + 350, 300}}) {
        cairo_move_to(cr, g.x - 16, g.y);
        cairo_curve_to(cr, g.x - 10, g.y - 8, g.x - 4, g.y - 6, g.x, g.y + 1);
        cairo_curve_to(cr, g.x + 4, g.y - 6, g.x + 10, g.y - 8, g.x + 16, g.y);
        set(cr, hex(0x24184e));
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
    }
    TextStyle st = white_text(7);
    st.top = hex(0xffffff);
    st.bottom = hex(0xffe0b0);
    st.inner_w = 3;
    text(cr, "Brindlecove", 120, cx, 200, st, 760);
    TextStyle g = gold_text(4);
    text(cr, "GAMES", 48, cx, 300, g);
    return c;
}

// Shown in the squeezed menu layer, so it is as wide as the backdrops.
Canvas loading_screen() {
    Canvas c(kWide, 768, true);
    cairo_t* cr = c.cr();
    Canvas s = sky(), w = water(), pl = plants(1), fw = front_wave(), bw = back_wave();
    // The layers are painted from back to front, so the order of these calls decides what covers
    // what. The offsets place a surface's upper left corner: the sky's lower edge lands 487 above
    // the bottom of the screen, and water and plants rest on the bottom itself.
    cairo_set_source_surface(cr, s.surface(), 0, 768 - 487 - s.h());
    cairo_paint(cr);
    cairo_set_source_surface(cr, w.surface(), 0, 768 - w.h());
    cairo_paint(cr);
    paste(cr, bw, kWide / 2.0, 768 - 482);
    cairo_set_source_surface(cr, pl.surface(), 0, 768 - pl.h());
    cairo_paint(cr);
    // One strip reaches across (it is wider than the backdrop); a second
    // copy would overlap it and show a step in the crest.
    for (double x = 0; x < kWide; x += fw.w()) {
        // The strip's lower edge lies at y = 338. The step is the strip's own width, so the loop
        // paints once when the strip covers the backdrop and would tile copies edge to edge if it
        // were narrower.
        cairo_set_source_surface(cr, fw.surface(), x, 768 - 430 - fw.h());
        cairo_paint(cr);
    }
    // title over the sky, swimmers in the sea
    const double m = kWideMargin;
    draw_title(cr, m + 512, 150, 640);
    Canvas f7 = creature(7, 3), f2 = creature(2, 8), f8 = creature(8, 6), wh = creature(9, 5);
    paste(cr, wh, m + 760, 470);
    paste(cr, f7, m + 230, 420);
    paste(cr, f2, m + 380, 560, 1, true);
    paste(cr, f8, m + 640, 600);
    // The dark pill runs from m + 292 to m + 732 and from 650 to 720, centred on the text drawn at
    // m + 512, 684, so the words stay readable over the sea.
    rounded_rect(cr, m + 292, 650, 440, 70, 35);
    set(cr, hex(0x0e1f45, 0.55));
    cairo_fill(cr);
    TextStyle st = gold_text(4.5);
    text(cr, "Loading...", 52, m + 512, 684, st);
    return c;
}

}  // namespace

// Pairs each output file name with the function that draws it. No picture is made here; a canvas
// comes into being only when the stored function is called. The drawing functions are private to
// this unit, so a new picture has to be listed here or in add_screens to be reachable.
void add_ui(Assets& out) {
    out.push_back({"PA_TimerBtn.png", timer_badge});
    out.push_back({"PA_AnyFishBtn.png", target_board});
    out.push_back({"PA_FishCount.png", fish_count});
    out.push_back({"MS_Play-btn_0000_Btn-Bubble.png", bubble_button});
    out.push_back({"MS_Play-btn_0016_Btn-Back.png", bubble_back});
    out.push_back({"MS_Play-btn_0008_Play-.png", play_triangle});
    // f is captured by value because the functions run after the loop variable is gone; a
    // reference would dangle. The numbers 1 to 6 serve both as file suffix and as the frame that
    // bubble_water expects.
    for (int f = 1; f <= 6; ++f) {
        out.push_back(
            {"MS_BackSideWaterAni_" + std::to_string(f) + ".png", [f] { return bubble_water(f, false); }});
        out.push_back(
            {"MS_UperSideWaterAni_" + std::to_string(f) + ".png", [f] { return bubble_water(f, true); }});
    }
    out.push_back({"MS_Title.png", title});
    // The stored functions take no arguments, so drawings with a switch are wrapped in a small
    // lambda that fixes it.
    out.push_back({"MS_Sound on.png", [] { return sound_button(true); }});
    out.push_back({"MS_Sound off.png", [] { return sound_button(false); }});
    out.push_back({"MS_Share.png", share_button});
    out.push_back({"LSLevelBtn.png", level_button});
    out.push_back({"VideoAdsButton.png", video_button});
    out.push_back({"LSEasy.png", [] { return mode_button(false); }});
    out.push_back({"LSHard.png", [] { return mode_button(true); }});
    out.push_back({"LShome.png", home_button});
    out.push_back({"LSNext.png", next_button});
    out.push_back({"LSSelectLevel.png", select_level});
    out.push_back({"LS_BlackTransparent.png", black_sheet});
    out.push_back({"PA_Level Completed.png", [] { return outcome(true); }});
    out.push_back({"PA_Level Failed.png", [] { return outcome(false); }});
    out.push_back({"ExitBackground.png", exit_panel});
    out.push_back({"AreYouSureYes.png", [] { return yes_no(true); }});
    out.push_back({"AreYouSureNo.png", [] { return yes_no(false); }});
}

// Same registration as add_ui, for the two pictures that fill the screen. Their widths differ on
// purpose: the splash is 1024 columns wide and the loading screen kWide.
void add_screens(Assets& out) {
    out.push_back({"Splash.png", studio_splash});
    out.push_back({"BrindlecoveLoadingScreen.png", loading_screen});
}

}  // namespace art
