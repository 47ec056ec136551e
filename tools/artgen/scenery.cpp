// Sky, sea, waves, plants, splashes and bubbles.
#include <algorithm>
#include <cmath>

#include "art.h"

namespace art {
namespace {

// Draws the sea scene as separate pictures: backgrounds, wave strips, swaying plants, splash
// frames and a bubble. Gradients and waves are computed per pixel, while solid objects are cairo
// paths painted from back to front. add_scenery only queues names with callbacks, and a canvas is
// made when its callback runs. Random placement comes from fixed seeds, and the plant frames share
// one static Floor, so nothing jumps between frames. Frame functions count from 1 and turn the
// number into a phase or a time.
constexpr double kTau = 2 * kPi;

// Eases from 0 at a to 1 at b with a level slope at both ends, and stays clamped outside. For a =
// 0, b = 20, x = 5, t is 0.25 and the result is about 0.16. a and b must differ, since their
// difference is the divisor.
double smoothstep(double a, double b, double x) {
    double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// Cloud: a union of puffs, outlined once around the outside.
void cloud(cairo_t* cr, double cx, double cy, double s) {
    static const double puffs[][3] = {{-0.9, 0.15, 0.45}, {-0.4, -0.2, 0.62}, {0.25, -0.35, 0.72},
                                      {0.85, 0.0, 0.5},   {0.0, 0.2, 0.55},   {-0.45, 0.25, 0.45},
                                      {0.5, 0.25, 0.45}};
    // Builds the path anew for each use because cairo_stroke and cairo_fill clear it. A new
    // sub-path per puff keeps cairo from joining one arc to the next with a straight line.
    auto path = [&] {
        cairo_new_path(cr);
        for (auto& p : puffs) {
            cairo_new_sub_path(cr);
            cairo_arc(cr, cx + p[0] * s, cy + p[1] * s, p[2] * s, 0, kTau);
        }
    };
    // flat-ish bottom
    path();
    // The stroke goes down before the fill. The fill then hides every line inside the union and
    // the inner half of the rim, leaving about 2.5 units of outline showing.
    cairo_set_line_width(cr, 5);
    set(cr, hex(0x8cc4ea, 0.9));
    cairo_stroke(cr);
    path();
    vgrad(cr, cy - s, cy + s * 0.7, hex(0xffffff), hex(0xdcefff));
    cairo_fill(cr);
    gloss(cr, cx - s * 0.25, cy - s * 0.45, s * 0.55, s * 0.22, 0.8);
}

}  // namespace

Canvas sky() {
    Canvas c(kWide, 284, true);
    Col top = hex(0x2f8fea), low = hex(0xc9f1ff);
    c.per_pixel([&](double, double y) {
        double t = y / 284;
        // The exponent holds the top colour a little longer: halfway down, t = 0.5 becomes about
        // 0.41.
        return mix(top, low, std::pow(t, 1.3));
    });
    cairo_t* cr = c.cr();
    // drawn in the 1024 design area, the margins get clouds of their own
    cairo_translate(cr, kWideMargin, 0);
    // sun with a soft glow, top left where the light comes from
    double sx = 210, sy = 92;
    // The glow is even out to radius 30 and reaches zero alpha at 130, so painting the whole
    // canvas leaves the rest of the sky as it was.
    cairo_pattern_t* g = cairo_pattern_create_radial(sx, sy, 30, sx, sy, 130);
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 0.97, 0.7, 0.7);
    cairo_pattern_add_color_stop_rgba(g, 1, 1, 0.97, 0.7, 0);
    cairo_set_source(cr, g);
    cairo_paint(cr);
    // The context holds its own reference to its source, so the local one can be released here.
    cairo_pattern_destroy(g);
    for (int i = 0; i < 12; ++i) {
        double a = i * kTau / 12 + 0.2;
        cairo_move_to(cr, sx + 50 * std::cos(a), sy + 50 * std::sin(a));
        cairo_line_to(cr, sx + 70 * std::cos(a), sy + 70 * std::sin(a));
    }
    cairo_set_line_width(cr, 6);
    set(cr, hex(0xfff3a0, 0.8));
    cairo_stroke(cr);
    cairo_arc(cr, sx, sy, 40, 0, kTau);
    // The inner circle is shifted 12 units up and left, which moves the bright spot off centre and
    // makes the disc look round.
    cairo_pattern_t* sg = cairo_pattern_create_radial(sx - 12, sy - 12, 4, sx, sy, 42);
    cairo_pattern_add_color_stop_rgb(sg, 0, 1, 1, 0.85);
    cairo_pattern_add_color_stop_rgb(sg, 1, 1, 0.8, 0.2);
    cairo_set_source(cr, sg);
    fill_outline(cr, hex(0xf09a1a), 3);
    cairo_pattern_destroy(sg);
    cloud(cr, 450, 78, 46);
    cloud(cr, 720, 150, 34);
    cloud(cr, 960, 56, 40);
    cloud(cr, 70, 200, 30);
    cloud(cr, 300, 215, 24);
    // This cloud and the next have x outside 0 to 1024, so they land in the side margins.
    cloud(cr, -70, 110, 30);
    cloud(cr, 1110, 170, 32);
    return c;
}

// The far band of waves behind the boat, wide enough for the menus' offset.
Canvas back_wave() {
    const int W = 1520, H = 40;
    Canvas c(W, H);
    Col crest = hex(0x2a94b8), body = hex(0x3cbad6), foam = hex(0xbdf2ff);
    c.per_pixel([&](double x, double y) {
        // u makes one full turn over the width and the wave terms use whole multiples of it, so
        // the heights at the left and right edges match.
        double u = x / W * kTau;
        double top = 13 + 4 * std::cos(u * 9) + 2.5 * std::cos(u * 23 + 1.0) + 1.5 * std::sin(u * 41);
        // Coverage climbs from 0 to 1 within half a pixel either side of the crest, which smooths
        // the edge: a point exactly on it gets 0.5.
        double cov = std::clamp(y - top + 0.5, 0.0, 1.0);
        double d = y - top;
        Col col = mix(crest, body, smoothstep(0, 20, d));
        col = mix(col, foam, 0.7 * (1 - smoothstep(0.5, 3.0, d)));
        double fade = 1 - smoothstep(H - 12, H, y);
        return with_alpha(col, cov * fade);
    });
    return c;
}

Canvas water() {
    const int W = kWide, H = 490;
    Canvas c(W, H, true);
    Col top = pal::sea_top, mid = hex(0x1b84bd), deep = pal::sea_deep;
    c.per_pixel([&](double, double y) {
        double t = y / H;
        // Both branches give mid at t = 0.45, so the two gradients meet without a visible step.
        return t < 0.45 ? mix(top, mid, t / 0.45) : mix(mid, deep, (t - 0.45) / 0.55);
    });
    cairo_t* cr = c.cr();
    // light rays from the surface, leaning away from the sun at the top left
    Rng rng(31);
    for (int i = 0; i < 11; ++i) {
        // Every random value below comes from the one generator in sequence. An added or removed
        // draw here would also move the later rays and the sand grains.
        double x0 = 30 + i * 115 + rng.range(-30, 30);
        double w0 = rng.range(25, 60), lean = rng.range(90, 150);
        cairo_move_to(cr, x0, 0);
        cairo_line_to(cr, x0 + w0, 0);
        // The foot of the ray is 2.2 times as wide as its top and shifted right by lean, so the
        // beam spreads as it goes down.
        cairo_line_to(cr, x0 + w0 * 2.2 + lean, 420);
        cairo_line_to(cr, x0 + lean, 420);
        cairo_close_path(cr);
        vgrad(cr, 0, 420, hex(0xffffff, rng.range(0.07, 0.13)), hex(0xffffff, 0));
        cairo_fill(cr);
    }
    // distant dark reef shapes for depth
    cairo_new_path(cr);
    cairo_move_to(cr, 0, H);
    for (int x = 0; x <= W; x += 8) {
        // The two sines add up to at most 36, so the reef's edge stays between y = 384 and 456.
        double yy = H - 70 - 22 * std::sin(x * 0.011) - 14 * std::sin(x * 0.027 + 2);
        cairo_line_to(cr, x, yy);
    }
    cairo_line_to(cr, W, H);
    cairo_close_path(cr);
    set(cr, hex(0x0a2f60, 0.35));
    cairo_fill(cr);
    // sandy floor
    std::vector<P> top_edge;
    cairo_new_path(cr);
    cairo_move_to(cr, 0, H);
    for (int x = 0; x <= W; x += 8)
        cairo_line_to(cr, x, H - 34 - 8 * std::sin(x * 0.013 + 0.7) - 5 * std::sin(x * 0.037));
    cairo_line_to(cr, W, H);
    cairo_close_path(cr);
    vgrad(cr, H - 50, H, hex(0xe8cc8c), hex(0xb98c50));
    fill_outline(cr, hex(0x8a6a3a, 0.8), 2.5);
    for (int i = 0; i < 50; ++i) {
        double x = rng.range(0, W), y = H - rng.range(4, 26), r = rng.range(1.5, 4);
        ellipse(cr, x, y, r * 1.4, r);
        set(cr, mix(hex(0xa07a48), hex(0xf6e2b0), rng.uni()));
        cairo_fill(cr);
    }
    return c;
}

// The crest in front of the boat. Drawn per pixel from a height that is
// mirror-symmetric over each half, so the two end columns are identical and
// copies placed edge to edge join without a seam. Two screens wide: the
// menus slide one strip in as the last reaches x -1024, and the squeezed
// layer shows x from -128 to 1152, so one strip must reach that far alone.
Canvas front_wave() {
    const int P = 1152, W = 2 * P, H = 90;
    Canvas c(W, H);
    Col light = hex(0x7fe0f2), body = hex(0x3fb7d8), foam = hex(0xffffff);
    // Folds x into a distance from the nearest end of its half, giving u from 0 to pi. x = 100 and
    // x = 1052 both give distance 100, hence the same u.
    auto half = [&](double x) {
        double xm = std::fmod(x, P);
        return std::min(xm, P - xm) / P * kTau;
    };
    auto crest_at = [&](double x) {
        double u = half(x);
        // Cosines of whole multiples of u are level at u = 0 and pi, so the mirrored halves meet
        // without a kink. The crest stays between y = 2.5 and 27.5.
        return 15 + 7 * std::cos(u * 4) + 3.5 * std::cos(u * 9) + 2 * std::cos(u * 17);
    };
    c.per_pixel([&](double x, double y) {
        double top = crest_at(x);
        double d = y - top;
        double cov = std::clamp(d + 0.5, 0.0, 1.0);
        if (cov <= 0) return Col{0, 0, 0, 0};
        Col col = mix(light, body, smoothstep(0, 30, d));
        double u = half(x);
        // a second, fainter highlight that follows the crest
        double band =
            std::exp(-std::pow((d - 12 - 2 * std::cos(u * 6)) / 2.2, 2)) * (0.5 + 0.5 * std::cos(u * 12));
        // Takes the stronger of the foam edge and the band instead of their sum, so the blend
        // weight cannot pass 1.
        col = mix(col, foam, std::max(1 - smoothstep(0.5, 4.0, d), 0.55 * band));
        // Opacity falls from 0.88 near the top to 0.28 at the bottom. The next line lifts it back
        // to full along the foam edge, and the last 20 rows are thinned by up to 70 percent.
        double a = 0.88 - 0.6 * smoothstep(6, H, y);
        a = std::max(a, 1 - smoothstep(0.5, 4.0, d));
        a *= 1 - smoothstep(H - 20, H, y) * 0.7;
        return with_alpha(col, a * cov);
    });
    return c;
}

namespace {

// Soft moving-light pattern laid over the menus' sea.
Canvas upper_layer() {
    const int W = kWide, H = 460;
    Canvas c(W, H);
    c.per_pixel([&](double x, double y) {
        double v = std::sin(x * 0.035 + 1.8 * std::sin(y * 0.021 + x * 0.004)) +
                   std::sin(y * 0.05 + 1.4 * std::sin(x * 0.019)) * 0.9 + std::sin((x + y) * 0.013) * 0.5;
        // Bright lines appear where the summed waves cross zero: v = 0 gives 1, while v = 0.5
        // already gives about 0.22. A larger factor would make them thinner.
        double line = std::exp(-v * v * 6);
        // Fades in over the top 120 rows, out over the last 60, and dims steadily with depth
        // between them.
        double env = smoothstep(0, 120, y) * (1 - smoothstep(H - 60, H, y)) * (0.45 + 0.55 * (1 - y / H));
        return Col{1, 1, 1, 0.16 * line * env + 0.03 * env};
    });
    return c;
}

// Sea floor life; each strand sways on a travelling wave so 24 frames loop.
struct Strand {
    // x is the foot, h the length upwards and w the width before tapering; phase keeps neighbours
    // from swaying in step.
    double x, h, w, phase;
    Col col;
};
struct Coral {
    double x, s, phase;
    Col col;
};
struct Rock {
    // rx and ry are half sizes. The centre sits near the bottom of the canvas, so roughly the
    // upper half of a rock shows.
    double x, rx, ry;
    Col col;
};

// The layout of the sea floor, built once and then only read. Drawing each frame from the same
// positions, sizes and colours is what lets the animation move without flicker.
struct Floor {
    std::vector<Strand> kelp, grass;
    std::vector<Coral> corals;
    std::vector<Rock> rocks;
    Floor() {
        // The fixed seed makes the layout repeatable. The braced lists below evaluate their items
        // from left to right, so the order of fields and of loops decides which random value goes
        // where.
        Rng r(2024);
        const Col greens[] = {hex(0x2f9e44), hex(0x49b83a), hex(0x1f8a5a), hex(0x6cc644)};
        for (int i = 0; i < 16; ++i)
            kelp.push_back({30 + i * 80 + r.range(-20, 20), r.range(95, 158), r.range(15, 21),
                            r.range(0, kTau), greens[r.next() % 4]});
        for (int i = 0; i < 27; ++i)
            grass.push_back({r.range(10, kWide - 10), r.range(28, 58), r.range(5, 7), r.range(0, kTau),
                             greens[r.next() % 4]});
        const Col pinks[] = {hex(0xff6fa3), hex(0xff8a4c), hex(0xc86cf0), hex(0xff5a5a)};
        const double cx[] = {50, 248, 458, 688, 888, 1063, 1235};
        for (int i = 0; i < 7; ++i)
            corals.push_back({cx[i] + r.range(-25, 25), r.range(0.8, 1.15), r.range(0, kTau), pinks[i % 4]});
        const double rx[] = {20, 188, 378, 578, 768, 978, 1128, 1262};
        for (int i = 0; i < 8; ++i)
            rocks.push_back({rx[i] + r.range(-20, 20), r.range(26, 44), r.range(14, 24),
                             mix(hex(0x7d7fa8), hex(0x5a6b8c), r.uni())});
    }
};

// Gives the point at fraction t of the strand, 0 at the foot and 1 at the tip. The power keeps the
// foot still and bends the tip most: with h = 100 and amp = 0.16 the tip swings up to 16 units,
// but t = 0.25 only 2. Subtracting t * 1.6 delays the upper parts, so the bend travels up the
// stem.
P strand_at(const Strand& s, double base, double ph, double amp, double t) {
    double sway = amp * s.h * std::pow(t, 1.5) * std::sin(ph + s.phase - t * 1.6);
    return {s.x + sway, base - t * s.h};
}

// Leaves are drawn first so that the stem covers their joints. The stem is sampled at 15 points
// along strand_at, widened to both sides and closed into one outline.
void draw_strand(cairo_t* cr, const Strand& s, double base, double ph, double amp, bool leaves = false) {
    const int N = 14;
    if (leaves) {
        // leaves hang off the stem on alternate sides and sway with it
        for (int i = 1; i <= 5; ++i) {
            double t = 0.16 * i;
            // A second point slightly further up gives the stem's local direction, so each leaf
            // turns with the bend.
            P a = strand_at(s, base, ph, amp, t), b = strand_at(s, base, ph, amp, t + 0.05);
            double ang = std::atan2(b.y - a.y, b.x - a.x);
            int side = (i % 2) ? 1 : -1;
            cairo_save(cr);
            cairo_translate(cr, a.x, a.y);
            cairo_rotate(cr, ang + side * 0.75);
            // The centre is 0.09 of the height out and the half length 0.1, so the leaf's inner
            // end just overlaps the stem line.
            ellipse(cr, s.h * 0.09, 0, s.h * 0.1, s.w * 0.32);
            vgrad(cr, -s.w, s.w, shade(s.col, 1.3), shade(s.col, 0.85));
            fill_outline(cr, ink(s.col), 1.8);
            cairo_restore(cr);
        }
    }
    std::vector<P> left, right;
    for (int i = 0; i <= N; ++i) {
        double t = double(i) / N;
        P c = strand_at(s, base, ph, amp, t);
        double cxp = c.x, cyp = c.y;
        // The width tapers to 15 percent at the tip, and the sine varies it between 60 and 100
        // percent of that taper for a wavy edge.
        double w = s.w * (1 - 0.85 * t) * (0.8 + 0.2 * std::sin(t * 9 + s.phase));
        left.push_back({cxp - w / 2, cyp});
        right.push_back({cxp + w / 2, cyp});
    }
    cairo_new_path(cr);
    smooth_open(cr, left);
    // Reversed so that the outline runs up the left side and back down the right; otherwise the
    // two sides would cross.
    std::reverse(right.begin(), right.end());
    smooth_open(cr, right, false);
    cairo_close_path(cr);
    vgrad(cr, base - s.h, base, shade(s.col, 1.35), shade(s.col, 0.7));
    fill_outline(cr, ink(s.col), 2);
}

void draw_coral(cairo_t* cr, const Coral& c, double base, double ph) {
    // a few branches forking once, tips rounded
    double sway = 3 * std::sin(ph + c.phase);
    // Each row is a segment from its first point to its second, with y negative upwards. The forks
    // start exactly where a lower branch ends, so both points must be changed together.
    const double br[][4] = {{0, 0, -8, -40},    {0, 0, 12, -48},    {-8, -40, -26, -62}, {-8, -40, 0, -70},
                            {12, -48, 30, -66}, {12, -48, 16, -78}, {0, 0, -22, -26}};
    cairo_save(cr);
    cairo_translate(cr, c.x, base);
    cairo_scale(cr, c.s, c.s);
    auto pass = [&](double lw, Col col) {
        for (auto& b : br) {
            // Sway grows with height, so the foot stays put and a point at y = -40 moves by half
            // of it. A shared joint gets the same shift in every segment, which keeps the forks
            // attached.
            double k0 = -b[1] / 80, k1 = -b[3] / 80;
            cairo_move_to(cr, b[0] + sway * k0, b[1]);
            cairo_line_to(cr, b[2] + sway * k1, b[3]);
        }
        cairo_set_line_width(cr, lw);
        set(cr, col);
        cairo_stroke(cr);
    };
    // The same branches are stroked three times, each narrower: 15 under 10 leaves an outline of
    // 2.5 on each side, and 3.5 adds a highlight down the middle.
    pass(15, ink(c.col));
    pass(10, c.col);
    pass(3.5, with_alpha(shade(c.col, 1.4), 0.8));
    cairo_restore(cr);
}

}  // namespace

Canvas plants(int frame) {
    // Initialised once even when several frames are drawn at the same time on different threads,
    // and const afterwards, so they can share it without a lock.
    static const Floor floor;
    const int W = kWide, H = 170;
    Canvas c(W, H);
    cairo_t* cr = c.cr();
    // Frame 1 has phase 0 and frame 13 has pi. Frame 25 would equal frame 1, so frame 24 leads
    // back to the start without a repeated picture.
    double ph = kTau * (frame - 1) / 24;
    // Strands are rooted 6 units below the canvas, which hides their cut ends.
    double base = H + 6;
    for (auto& k : floor.kelp) draw_strand(cr, k, base, ph, 0.16, true);
    for (auto& co : floor.corals) draw_coral(cr, co, H - 6, ph);
    for (auto& g : floor.grass) {
        for (int b = -1; b <= 1; ++b) {
            // Each grass entry becomes a tuft of three blades. The outer two work on a changed
            // copy: 6 units aside, a quarter shorter and slightly out of phase.
            Strand s = g;
            s.x += b * 6;
            s.h *= 1 - 0.25 * std::abs(b);
            s.phase += b * 0.7;
            draw_strand(cr, s, base, ph, 0.22);
        }
    }
    for (auto& r : floor.rocks) {
        ellipse(cr, r.x, H - 2, r.rx, r.ry);
        lit(cr, r.x - r.rx, H - 2 - r.ry, 2 * r.rx, 2 * r.ry, r.col);
        fill_outline(cr, ink(r.col), 2.5);
        gloss(cr, r.x - r.rx * 0.3, H - 2 - r.ry * 0.55, r.rx * 0.4, r.ry * 0.25, 0.45);
    }
    // a starfish and two shells that stay put
    cairo_save(cr);
    star(cr, 828, H - 12, 14, 6, 5, -kPi / 2 + 0.2);
    lit(cr, 814, H - 26, 28, 28, hex(0xff9a3c));
    fill_outline(cr, ink(hex(0xff9a3c)), 2);
    cairo_restore(cr);
    for (double sx : {333.0, 1008.0}) {
        ellipse(cr, sx, H - 9, 11, 8);
        lit(cr, sx - 11, H - 17, 22, 16, hex(0xffd6e0));
        fill_outline(cr, ink(hex(0xffb0c4)), 2);
        for (int i = -2; i <= 2; ++i) {
            // The ribs share one starting point near the shell's foot and fan out to 9 units on
            // either side.
            cairo_move_to(cr, sx, H - 3);
            cairo_line_to(cr, sx + i * 4.5, H - 15);
        }
        set(cr, hex(0xd88aa0));
        cairo_set_line_width(cr, 1.2);
        cairo_stroke(cr);
    }
    return c;
}

namespace {

// Two mirrored curves run from a tip 1.6 r above the centre to a round bottom r below it. alpha
// scales fill, outline and highlight, so the whole drop fades together.
void drop(cairo_t* cr, double x, double y, double r, double alpha) {
    cairo_new_path(cr);
    cairo_move_to(cr, x, y - r * 1.6);
    cairo_curve_to(cr, x + r * 0.9, y - r * 0.5, x + r, y + r * 0.2, x, y + r);
    cairo_curve_to(cr, x - r, y + r * 0.2, x - r * 0.9, y - r * 0.5, x, y - r * 1.6);
    cairo_close_path(cr);
    set(cr, hex(0x8fe6ff, alpha));
    fill_outline(cr, hex(0x2a7fb8, alpha), 1.6);
    ellipse(cr, x - r * 0.3, y - r * 0.3, r * 0.25, r * 0.35);
    set(cr, hex(0xffffff, alpha * 0.9));
    cairo_fill(cr);
}

// Splash in the bucket: jets of water fan out and fall back, drops fly off
// their tips, a low dome of water settles.
Canvas splash(int frame) {
    const int W = 90, H = 80;
    Canvas c(W, H);
    cairo_t* cr = c.cr();
    // Maps frames 1 to 8 onto t from 0 to 1.
    double t = (frame - 1) / 7.0;
    // Full strength until t = 0.8, about 0.8 in frame 7 and zero in frame 8, so the last picture
    // is empty.
    double fade = 1 - smoothstep(0.8, 1.0, t);
    // The power brings the peak forward to about t = 0.34, between frames 3 and 4, so the jets
    // shoot up quickly and sink back more slowly.
    double rise = std::sin(kPi * std::pow(t, 0.65));
    const double jets[][2] = {{-0.9, 0.55}, {-0.5, 0.85}, {-0.15, 1.0}, {0.2, 0.95}, {0.55, 0.8}, {0.9, 0.5}};
    for (auto& j : jets) {
        double len = (52 * j[1]) * rise + 4;
        // -pi/2 points straight up. The outer jets lean further, and the fan opens as t grows.
        double ang = -kPi / 2 + j[0] * (0.55 + 0.35 * t);
        double bx = W / 2.0 + j[0] * 10, by = H - 4;
        double tx = bx + std::cos(ang) * len, ty = by + std::sin(ang) * len;
        // A unit vector across the jet; adding and subtracting it gives the two sides, which
        // narrow towards the tip.
        double nx = -std::sin(ang), ny = std::cos(ang);
        double wb = 5.5 * (1 - 0.4 * t);
        cairo_new_path(cr);
        cairo_move_to(cr, bx + nx * wb, by + ny * wb);
        cairo_curve_to(cr, bx + nx * wb * 0.6 + (tx - bx) * 0.5, by + ny * wb * 0.6 + (ty - by) * 0.5,
                       tx + nx * 2.5, ty + ny * 2.5, tx, ty);
        cairo_curve_to(cr, tx - nx * 2.5, ty - ny * 2.5, bx - nx * wb * 0.6 + (tx - bx) * 0.5,
                       by - ny * wb * 0.6 + (ty - by) * 0.5, bx - nx * wb, by - ny * wb);
        cairo_close_path(cr);
        vgrad(cr, ty, by, hex(0xe8fbff, 0.95 * fade), hex(0x5cc8ec, 0.9 * fade));
        fill_outline(cr, hex(0x2a7fb8, fade), 1.8);
    }
    // dome at the foot
    ellipse(cr, W / 2.0, H - 2, 16 + 14 * t, 6 + 6 * rise);
    vgrad(cr, H - 14, H, hex(0xc8f4ff, 0.95 * fade), hex(0x5cc8ec, 0.9 * fade));
    fill_outline(cr, hex(0x2a7fb8, fade), 1.8);
    // drops on ballistic paths
    static const double dv[][3] = {{-40, 100, 4.5}, {-20, 125, 3.5}, {-4, 140, 4}, {16, 128, 3.5},
                                   {34, 105, 4.5},  {46, 82, 3},     {-52, 74, 3}};
    double T = t * 1.15;
    for (auto& d : dv) {
        double x = W / 2.0 + d[0] * T;
        // Height above the launch point under constant pull. In frame 4, T is about 0.49, so the
        // drop with upward speed 140 is at 69.0 - 32.8, about 36 units up.
        double y = d[1] * T - 0.5 * 270 * T * T;
        // Leaves out drops that have not risen yet or have fallen back to the launch level.
        if (y < 2 || t == 0) continue;
        drop(cr, x, H - 8 - y, d[2] * (1 - 0.3 * t), fade);
    }
    return c;
}

Canvas bubble() {
    Canvas c(24, 24);
    cairo_t* cr = c.cr();
    cairo_arc(cr, 12, 12, 10, 0, kTau);
    // The fill is nearly clear in the middle and denser towards the rim, which makes the disc read
    // as a hollow bubble.
    cairo_pattern_t* g = cairo_pattern_create_radial(12, 12, 2, 12, 12, 10.5);
    cairo_pattern_add_color_stop_rgba(g, 0, 0.75, 0.95, 1, 0.15);
    cairo_pattern_add_color_stop_rgba(g, 1, 0.75, 0.95, 1, 0.65);
    cairo_set_source(cr, g);
    fill_outline(cr, hex(0xe8fbff, 0.95), 1.8);
    cairo_pattern_destroy(g);
    ellipse(cr, 8.5, 8, 3.2, 2.2);
    set(cr, hex(0xffffff, 0.95));
    cairo_fill(cr);
    cairo_arc(cr, 15.5, 16, 1.4, 0, kTau);
    set(cr, hex(0xffffff, 0.7));
    cairo_fill(cr);
    return c;
}

}  // namespace

// The names are also what --list prints and --only matches, extension included.
void add_scenery(Assets& out) {
    out.push_back({"PA_Sky.png", sky});
    out.push_back({"PA_WaterWaveBacksidetheboat.png", back_wave});
    out.push_back({"PA_Water.png", water});
    out.push_back({"PA_WaterWaveupsidetheboat.png", front_wave});
    out.push_back({"Water-Upper-LayerTransparent.png", upper_layer});
    // The callback runs long after the loop has ended, so f is captured by value; a reference
    // would dangle.
    for (int f = 1; f <= 24; ++f)
        out.push_back({"PA_WaterPlantEffect_" + std::to_string(f) + ".png", [f] { return plants(f); }});
    for (int f = 1; f <= 8; ++f)
        out.push_back({"PA_WaterSplash_" + std::to_string(f) + ".png", [f] { return splash(f); }});
    out.push_back({"Bubble_Effect.png", bubble});
}

}  // namespace art
