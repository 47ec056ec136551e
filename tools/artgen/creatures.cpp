// Fish, whales and the junk that bites too. One body builder draws every
// swimmer from a description of its kind; frames bend the body and tail
// through half a stroke so the game's forward-then-backward play is smooth.
#include <algorithm>
#include <cmath>

#include "art.h"

namespace art {
namespace {

constexpr double kTau = 2 * kPi;

using Warp = std::function<P(P)>;

// A path kept as points so a body bend can be applied before drawing.
class Path {
public:
    // Copies its point into all three slots because emit warps every slot of every step, used or
    // not.
    void move(P a) { ops_.push_back({'M', {a, a, a}}); }
    void line(P a) { ops_.push_back({'L', {a, a, a}}); }
    void curve(P a, P b, P c) { ops_.push_back({'C', {a, b, c}}); }
    void close() { ops_.push_back({'Z', {}}); }
    // Catmull-Rom curve through all the points, written as Bezier pieces: each control point lies
    // a sixth of the distance between the two neighbours away from its end. For x = 0, 6, 12, 18
    // the middle piece from 6 to 12 gets controls at 8 and 10. An open curve repeats its end
    // points as missing neighbours, a closed one wraps round. The list must not be empty, since
    // p[0] is read at once.
    void smooth(const std::vector<P>& p, bool closed) {
        size_t n = p.size();
        move(p[0]);
        size_t segs = closed ? n : n - 1;
        for (size_t i = 0; i < segs; ++i) {
            P p0 = closed ? p[(i + n - 1) % n] : p[i == 0 ? 0 : i - 1];
            P p1 = p[i], p2 = p[(i + 1) % n];
            P p3 = closed ? p[(i + 2) % n] : p[std::min(n - 1, i + 2)];
            curve({p1.x + (p2.x - p0.x) / 6, p1.y + (p2.y - p0.y) / 6},
                  {p2.x - (p3.x - p1.x) / 6, p2.y - (p3.y - p1.y) / 6}, p2);
        }
        if (closed) close();
    }
    // Starts a new path, so whatever path the context held is dropped, and leaves the warped one
    // for the caller to fill, clip or stroke. Only the stored points are bent, not the curve
    // between them. The steps themselves stay unchanged, so one Path can be emitted several times,
    // as the tail and body are.
    void emit(cairo_t* cr, const Warp& w) const {
        cairo_new_path(cr);
        for (auto& o : ops_) {
            P a = w(o.p[0]), b = w(o.p[1]), c = w(o.p[2]);
            switch (o.t) {
                case 'M':
                    cairo_move_to(cr, a.x, a.y);
                    break;
                case 'L':
                    cairo_line_to(cr, a.x, a.y);
                    break;
                case 'C':
                    cairo_curve_to(cr, a.x, a.y, b.x, b.y, c.x, c.y);
                    break;
                default:
                    cairo_close_path(cr);
            }
        }
    }

private:
    struct Op {
        char t;
        P p[3];
    };
    std::vector<Op> ops_;
};

enum class Tail { Fork, Round, Veil, Lyre, Flukes };
enum class Pattern { None, Bands, Bars, Spots, Rainbow, BackWaves, Tang, Whale, Orca };

// Measurements and colours of one swimmer; kind_of fills it and the shapes below derive from it.
// Lengths are canvas pixels with y down, and the nose points left.
struct Kind {
    int w, h;        // canvas
    double len, ht;  // body length (nose to tail root) and height
    double cy;       // body axis height in the canvas
    double peak;     // where the body is deepest, 0..1 along it
    double blunt;    // nose profile exponent: small is rounder
    double ped;      // tail root height as part of the body height
    double belly;    // lower profile relative to the upper one
    Tail tail;
    // The tail's length behind the body root and its reach to each side of the axis, so the full
    // height is about twice tail_spread.
    double tail_len, tail_spread;
    Col top, bottom, fin;
    Pattern pattern;
    Col pat;
    double dorsal;     // dorsal fin height (px), 0 for none
    double dorsal_at;  // its centre along the body
    // Share of the body length covered by the fin's base, half of it on each side of dorsal_at:
    // 0.4 around 0.45 runs from 0.25 to 0.65.
    double dorsal_span;
    bool spiky;
    double eye;    // eye radius in px
    double swing;  // tail swing at the ends of the stroke (px)
    bool shiny;
    // Gives a trailing dorsal fin unless spiky is set, a lower fin 1.6 times as large and a
    // pectoral fin of 0.55 instead of 0.4 of the body height.
    bool long_fins;
};

// Frame 1..12 runs the tail from one extreme to the other with an eased
// start and end, so playing the frames back and forth has no jolt.
double stroke_at(int frame) { return std::cos(kPi * (frame - 1) / 11.0); }

// Turns a Kind into positions, with u running from 0 at the nose to 1 at the tail root. It keeps a
// reference, so the Kind has to outlive it, as it does in draw_swimmer. The nose starts at x = 4,
// which leaves room for the outline at the canvas edge.
struct Body {
    const Kind& k;
    double xn;  // nose x
    explicit Body(const Kind& kind) : k(kind), xn(4) {}
    double x_at(double u) const { return xn + u * k.len; }
    double half(double u) const {
        // Stretches u so that the deepest point lands on m = 0.5, where the sine is 1. peak must
        // stay below 1, or the tail root divides zero by zero.
        double m = u < k.peak ? 0.5 * u / k.peak : 0.5 + 0.5 * (u - k.peak) / (1 - k.peak);
        // Rounding can push the sine just under zero at the ends, and pow of a negative number
        // with a fractional exponent is not a number; the clamp prevents that.
        double f = std::pow(std::max(0.0, std::sin(kPi * m)), k.blunt);
        // The ped term brings in the tail root as the sine fades. For kind 1, with ht 44, ped 0.3
        // and peak 0.4, the half height is 22 * (0.7 + 0.048) = 16.5 at the peak and 22 * 0.3 =
        // 6.6 at the root. The body is thus slimmer than ht says.
        return k.ht / 2 * (f * (1 - k.ped) + k.ped * u * u);
    }
    double top(double u) const { return k.cy - half(u); }
    double bot(double u) const { return k.cy + half(u) * k.belly; }
    // Walks the back from nose to tail and the belly back again, 14 points each, then adds one
    // nose point a little below the axis. Sampling starts at 1 because at u = 0 back and belly
    // would meet in the same point. The two points at the tail root leave a blunt end for the tail
    // to join.
    Path outline() const {
        std::vector<P> pts;
        const int N = 14;
        for (int i = 1; i <= N; ++i) {
            double u = double(i) / N;
            pts.push_back({x_at(u), top(u)});
        }
        for (int i = N; i >= 1; --i) {
            double u = double(i) / N;
            pts.push_back({x_at(u), bot(u)});
        }
        pts.push_back({xn, k.cy + k.ht * 0.06});
        Path p;
        p.smooth(pts, true);
        return p;
    }
};

// Outlines the resting tail, symmetric about the axis; the bend comes later through emit. It
// starts at least 4 px inside the body, and the body is painted over it, so no seam shows when the
// tail swings. r, a tenth more than the root's half height, sizes the tail's base to the body.
Path tail_path(const Body& b) {
    const Kind& k = b.k;
    double xt = b.x_at(1) - 4, cy = k.cy, T = k.tail_len, S = k.tail_spread;
    double r = b.half(1) * 1.1;
    Path p;
    switch (k.tail) {
        case Tail::Fork:
            p.move({xt, cy - r});
            p.curve({xt + T * 0.4, cy - r - S * 0.3}, {xt + T * 0.8, cy - S * 0.8}, {xt + T, cy - S});
            // The notch sits at 0.62 of the tail length. For kind 2 the tail starts at x = 78 with
            // length 28, so the tips reach 106 and the notch 95.4.
            p.curve({xt + T * 0.85, cy - S * 0.4}, {xt + T * 0.6, cy - S * 0.1}, {xt + T * 0.62, cy});
            p.curve({xt + T * 0.6, cy + S * 0.1}, {xt + T * 0.85, cy + S * 0.4}, {xt + T, cy + S});
            p.curve({xt + T * 0.8, cy + S * 0.8}, {xt + T * 0.4, cy + r + S * 0.3}, {xt, cy + r});
            p.close();
            break;
        case Tail::Round:
            p.move({xt, cy - r});
            p.curve({xt + T * 0.5, cy - S * 1.1}, {xt + T * 1.15, cy - S * 0.9}, {xt + T, cy});
            p.curve({xt + T * 1.15, cy + S * 0.9}, {xt + T * 0.5, cy + S * 1.1}, {xt, cy + r});
            p.close();
            break;
        case Tail::Veil: {
            // flowing, scalloped double tail
            p.move({xt, cy - r});
            p.curve({xt + T * 0.3, cy - S * 1.2}, {xt + T * 0.8, cy - S * 1.3},
                    {xt + T * 1.05, cy - S * 0.95});
            p.curve({xt + T * 0.9, cy - S * 0.6}, {xt + T * 1.02, cy - S * 0.35},
                    {xt + T * 0.88, cy - S * 0.12});
            p.curve({xt + T * 0.7, cy}, {xt + T * 0.7, cy}, {xt + T * 0.88, cy + S * 0.12});
            p.curve({xt + T * 1.02, cy + S * 0.35}, {xt + T * 0.9, cy + S * 0.6},
                    {xt + T * 1.05, cy + S * 0.95});
            p.curve({xt + T * 0.8, cy + S * 1.3}, {xt + T * 0.3, cy + S * 1.2}, {xt, cy + r});
            p.close();
            break;
        }
        case Tail::Lyre:
            p.move({xt, cy - r});
            p.curve({xt + T * 0.5, cy - S * 0.6}, {xt + T * 0.9, cy - S * 1.1},
                    {xt + T * 1.1, cy - S * 1.15});
            p.curve({xt + T * 0.8, cy - S * 0.7}, {xt + T * 0.6, cy - S * 0.25}, {xt + T * 0.5, cy});
            p.curve({xt + T * 0.6, cy + S * 0.25}, {xt + T * 0.8, cy + S * 0.7},
                    {xt + T * 1.1, cy + S * 1.15});
            p.curve({xt + T * 0.9, cy + S * 1.1}, {xt + T * 0.5, cy + S * 0.6}, {xt, cy + r});
            p.close();
            break;
        case Tail::Flukes:
            p.move({xt - 6, cy - r});
            p.curve({xt + T * 0.3, cy - r}, {xt + T * 0.6, cy - S * 0.7}, {xt + T * 0.95, cy - S * 1.05});
            p.curve({xt + T * 1.05, cy - S * 0.7}, {xt + T * 0.75, cy - S * 0.2}, {xt + T * 0.62, cy});
            p.curve({xt + T * 0.75, cy + S * 0.2}, {xt + T * 1.05, cy + S * 0.7},
                    {xt + T * 0.95, cy + S * 1.05});
            p.curve({xt + T * 0.6, cy + S * 0.7}, {xt + T * 0.3, cy + r}, {xt - 6, cy + r});
            p.close();
            break;
    }
    return p;
}

// The base corners lie 3 px inside the back, hidden once the body is painted over them. All three
// styles close between the same two corners, so a Kind can switch style without opening a gap.
Path dorsal_path(const Body& b) {
    const Kind& k = b.k;
    double u0 = k.dorsal_at - k.dorsal_span / 2, u1 = k.dorsal_at + k.dorsal_span / 2;
    double x0 = b.x_at(u0), x1 = b.x_at(u1);
    double y0 = b.top(u0) + 3, y1 = b.top(u1) + 3;
    double D = k.dorsal;
    Path p;
    if (k.spiky) {
        const int n = 6;
        p.move({x0, y0});
        for (int i = 0; i < n; ++i) {
            double ua = u0 + (u1 - u0) * (i + 0.5) / n, ub = u0 + (u1 - u0) * (i + 1.0) / n;
            // Spine height falls off on both sides of 0.35 along the fin. Kind 3 with 16 px gets
            // about 13.9, 15.2, 15.5, 14.1, 12.8 and 11.5.
            double hgt = D * (1 - 0.5 * std::abs((i + 0.5) / n - 0.35));
            p.line({b.x_at(ua) + 2, b.top(ua) - hgt});
            p.line({b.x_at(ub), b.top(ub) - hgt * 0.45});
        }
        p.line({x1, y1});
        p.close();
    } else if (k.long_fins) {
        p.move({x0, y0});
        p.curve({x0 + (x1 - x0) * 0.1, y0 - D * 1.1}, {x0 + (x1 - x0) * 0.6, y0 - D * 1.2},
                {x1 + D * 0.6, y1 - D * 0.7});
        p.curve({x1 + D * 0.3, y1 - D * 0.2}, {x1, y1 - 2}, {x1, y1});
        p.close();
    } else {
        p.move({x0, y0});
        p.curve({x0 + (x1 - x0) * 0.2, y0 - D * 0.9}, {x0 + (x1 - x0) * 0.5, y0 - D * 1.05},
                {x0 + (x1 - x0) * 0.75, y0 - D});
        p.curve({x1, y1 - D * 0.6}, {x1 + 2, y1 - D * 0.2}, {x1, y1});
        p.close();
    }
    return p;
}

// Small fin under the rear body.
Path anal_path(const Body& b, double scale) {
    double u0 = 0.62, u1 = 0.86;
    double x0 = b.x_at(u0), x1 = b.x_at(u1), y0 = b.bot(u0) - 3, y1 = b.bot(u1) - 2;
    double D = b.k.ht * 0.22 * scale;
    Path p;
    p.move({x0, y0});
    p.curve({x0 + 4, y0 + D}, {x1, y1 + D * 1.1}, {x1 + D * 0.5, y1 + D * 0.9});
    p.curve({x1 + 2, y1 + D * 0.3}, {x1, y1}, {x1, y1});
    p.close();
    return p;
}

void fin_fill(cairo_t* cr, Col fin) {
    set(cr, with_alpha(fin, 0.95));
    fill_outline(cr, ink(fin), 2);
}

// Tail and fin rays, drawn inside the current fin path.
void rays(cairo_t* cr, P from, const std::vector<P>& to, Col fin) {
    for (auto& t : to) {
        cairo_move_to(cr, from.x, from.y);
        // Rays stop at 85 percent of the way, short of the fin's edge. They are collected in one
        // path and stroked once, so the half-clear colour does not build up where they meet at the
        // root.
        cairo_line_to(cr, from.x + (t.x - from.x) * 0.85, from.y + (t.y - from.y) * 0.85);
    }
    set(cr, with_alpha(shade(fin, 0.75), 0.55));
    cairo_set_line_width(cr, 1.3);
    cairo_stroke(cr);
}

struct Pose {
    double stroke;  // -1..1 tail position
    bool hooked = false;
};

// Paints back to front: tail, fins, body, markings, shading, outline, pectoral fin, eye and mouth,
// then sparkles. Parts are placed in resting coordinates and go through one shared warp, so a bend
// carries them together. frame is used only to time the sparkles; the posture comes from pose.
void draw_swimmer(cairo_t* cr, const Kind& k, const Pose& pose, int frame) {
    Body b(k);
    bool whale = k.tail == Tail::Flukes;
    double xp = b.x_at(0.35), xe = b.x_at(1) + k.tail_len;
    double A = k.swing * pose.stroke;
    double bendB = pose.hooked ? k.ht * 0.16 : 0;
    double xc = b.x_at(0.5), halfspan = (xe - b.xn) / 2;
    Warp warp = [=](P p) {
        // Points ahead of 35 percent of the body get s = 0, so the head holds still; behind it the
        // shift grows with the square, up to the full swing at the tail end. Kind 1 pivots at x =
        // 28.5 and ends at 98, so the tail root at 74 has s = 0.65 and moves 3 of the 7 px.
        double s = std::max(0.0, (p.x - xp) / (xe - xp));
        double y = p.y + A * s * s;
        double d = (p.x - xc) / halfspan;
        // Adds the sag on the hook: zero at mid-body and growing towards both ends. bendB is 0 for
        // swimming frames. For kind 1 it is 7 px and lowers the nose by about 4 and the tail end
        // by about 11, which is farther from mid-body.
        y += bendB * d * d;
        return P{p.x, y};
    };
    if (pose.hooked) {
        // hangs nose up from the hook, a little smaller to fit the same canvas
        cairo_translate(cr, k.w / 2.0, k.h / 2.0);
        // These calls act on the drawing in reverse order: the canvas centre moves to the origin,
        // the picture shrinks to 0.8, turns, and moves back, so the centre stays fixed. Fish turn
        // about 16 degrees, whales about 9. The transform is not undone here, so all that follows
        // shares it.
        cairo_rotate(cr, whale ? 0.16 : 0.28);
        cairo_scale(cr, 0.8, 0.8);
        cairo_translate(cr, -k.w / 2.0, -k.h / 2.0);
    }
    Col outline = ink(k.top);

    // tail
    Path tail = tail_path(b);
    tail.emit(cr, warp);
    {
        double xt = b.x_at(1);
        cairo_pattern_t* g = cairo_pattern_create_linear(xt, 0, xt + k.tail_len, 0);
        Col f0 = whale ? k.top : shade(k.fin, 0.9), f1 = whale ? shade(k.top, 0.85) : shade(k.fin, 1.2);
        cairo_pattern_add_color_stop_rgba(g, 0, f0.r, f0.g, f0.b, 1);
        cairo_pattern_add_color_stop_rgba(g, 1, f1.r, f1.g, f1.b, whale ? 1 : 0.92);
        cairo_set_source(cr, g);
        cairo_pattern_destroy(g);
        fill_outline(cr, whale ? outline : ink(k.fin), whale ? 2.5 : 2);
        if (!whale) {
            std::vector<P> ends;
            // Seven rays fan out to 94 percent of the spread, the outer ones ending a little
            // nearer the body. Their ends are warped here because rays draws its points as given.
            for (int i = -3; i <= 3; ++i)
                ends.push_back(warp(
                    {xt + k.tail_len * (0.95 - 0.08 * std::abs(i) / 3.0), k.cy + k.tail_spread * i / 3.2}));
            cairo_save(cr);
            tail.emit(cr, warp);
            cairo_clip(cr);
            rays(cr, warp({xt - 2, k.cy}), ends, k.fin);
            cairo_restore(cr);
        }
    }
    // dorsal and lower fins behind the body
    if (k.dorsal > 0) {
        // Both these fins go in before the body, which then covers their bases; whales skip the
        // lower one.
        dorsal_path(b).emit(cr, warp);
        if (whale) {
            set(cr, shade(k.top, 0.9));
            fill_outline(cr, outline, 2.5);
        } else {
            fin_fill(cr, k.fin);
        }
    }
    if (!whale) {
        anal_path(b, k.long_fins ? 1.6 : 1.0).emit(cr, warp);
        fin_fill(cr, k.fin);
    }

    // body
    Path body = b.outline();
    double y_top = k.cy - k.ht / 2, y_bot = k.cy + k.ht / 2;
    body.emit(cr, warp);
    // Six hues, at 0, 0.2 and so on up to 1 from nose to tail root, take the place of top and
    // bottom in the body fill; top still gives the outline colour.
    if (k.pattern == Pattern::Rainbow) {
        cairo_pattern_t* g = cairo_pattern_create_linear(b.x_at(0), 0, b.x_at(1), 0);
        const uint32_t hues[] = {0xff5fa8, 0xff9d3c, 0xffe14a, 0x6ee35a, 0x3fc7ff, 0x9b7bff};
        for (int i = 0; i < 6; ++i) {
            Col c = hex(hues[i]);
            cairo_pattern_add_color_stop_rgb(g, i / 5.0, c.r, c.g, c.b);
        }
        cairo_set_source(cr, g);
        cairo_pattern_destroy(g);
    } else {
        vgrad(cr, y_top, y_bot, k.top, k.bottom);
    }
    cairo_fill_preserve(cr);
    // The clip lets markings be drawn larger than needed, with the silhouette trimming them. It is
    // lifted again before the body's outline, half of which lies outside.
    cairo_save(cr);
    cairo_clip(cr);

    // markings, inside the body only
    Rng rng(uint32_t(k.w * 31 + k.h));
    auto band = [&](double u, double wid, Col c, bool edge) {
        double x = b.x_at(u);
        Path bp;
        // Starts and ends 10 px beyond the nominal height, so the clip makes the band's ends
        // follow back and belly. The control points 5 px further out bow both sides outwards.
        bp.move({x - wid / 2, y_top - 10});
        bp.curve({x - wid / 2 - 5, k.cy - k.ht * 0.2}, {x - wid / 2 - 5, k.cy + k.ht * 0.2},
                 {x - wid / 2, y_bot + 10});
        bp.line({x + wid / 2, y_bot + 10});
        bp.curve({x + wid / 2 + 5, k.cy + k.ht * 0.2}, {x + wid / 2 + 5, k.cy - k.ht * 0.2},
                 {x + wid / 2, y_top - 10});
        bp.close();
        bp.emit(cr, warp);
        set(cr, c);
        if (edge)
            fill_outline(cr, ink(k.top), 2.5);
        else
            cairo_fill(cr);
    };
    switch (k.pattern) {
        case Pattern::Bands:
            band(0.24, k.len * 0.1, k.pat, true);
            band(0.55, k.len * 0.12, k.pat, true);
            band(0.86, k.len * 0.07, k.pat, true);
            break;
        case Pattern::Bars:
            for (double u : {0.3, 0.45, 0.6, 0.75}) {
                Path bp;
                double x = b.x_at(u);
                bp.move({x - 3, y_top - 5});
                bp.curve({x - 5, k.cy - 4}, {x - 2, k.cy + k.ht * 0.1}, {x, k.cy + k.ht * 0.18});
                bp.curve({x + 3, k.cy + k.ht * 0.1}, {x + 6, k.cy - 4}, {x + 5, y_top - 5});
                bp.close();
                bp.emit(cr, warp);
                set(cr, with_alpha(k.pat, 0.75));
                cairo_fill(cr);
            }
            break;
        case Pattern::Spots:
            // The generator is seeded from the canvas size alone, so all frames of a kind draw the
            // same spots and they do not jump about. Only each centre is warped: a spot rides with
            // the bend but stays round.
            for (int i = 0; i < 14; ++i) {
                double u = rng.range(0.25, 0.9), v = rng.range(-0.4, 0.15);
                P c = warp({b.x_at(u), k.cy + v * k.ht});
                double r = rng.range(2.0, 4.5);
                ellipse(cr, c.x, c.y, r, r);
                set(cr, with_alpha(k.pat, 0.85));
                cairo_fill(cr);
            }
            break;
        case Pattern::BackWaves:
            for (int j = 0; j < 5; ++j) {
                std::vector<P> pts;
                double x0 = b.x_at(0.3 + j * 0.12);
                for (int i = 0; i <= 4; ++i)
                    pts.push_back(warp({x0 + ((i % 2) ? 4 : -3), y_top + i * k.ht * 0.11}));
                Path wp;
                wp.smooth(pts, false);
                // The points were warped as they were built, so emit gets a warp that changes
                // nothing; using the real one would bend the waves twice.
                wp.emit(cr, Warp([](P p) { return p; }));
                set(cr, with_alpha(k.pat, 0.85));
                cairo_set_line_width(cr, 2.6);
                cairo_stroke(cr);
            }
            break;
        case Pattern::Tang: {
            Path tp;
            tp.move({b.x_at(0.22), k.cy - k.ht * 0.12});
            tp.curve({b.x_at(0.4), k.cy - k.ht * 0.45}, {b.x_at(0.8), k.cy - k.ht * 0.3},
                     {b.x_at(0.95), k.cy - k.ht * 0.02});
            tp.curve({b.x_at(0.8), k.cy + k.ht * 0.0}, {b.x_at(0.75), k.cy - k.ht * 0.22},
                     {b.x_at(0.6), k.cy - k.ht * 0.18});
            tp.curve({b.x_at(0.45), k.cy - k.ht * 0.15}, {b.x_at(0.42), k.cy + k.ht * 0.1},
                     {b.x_at(0.22), k.cy - k.ht * 0.12});
            tp.close();
            tp.emit(cr, warp);
            set(cr, k.pat);
            cairo_fill(cr);
            break;
        }
        case Pattern::Rainbow:
            // fine scale arcs
            for (int row = 0; row < 5; ++row)
                for (int i = 0; i < 9; ++i) {
                    // Odd rows shift by 0.04, half the spacing of 0.08, so their arcs sit between
                    // those of the rows around them, like scales.
                    double u = 0.22 + i * 0.08 + (row % 2) * 0.04, v = -0.32 + row * 0.16;
                    P c = warp({b.x_at(u), k.cy + v * k.ht});
                    // Without a new sub-path cairo would join each arc to the previous one by a
                    // straight line.
                    cairo_new_sub_path(cr);
                    cairo_arc(cr, c.x, c.y, 4.2, kPi * 0.6, kPi * 1.4);
                }
            set(cr, hex(0xffffff, 0.45));
            cairo_set_line_width(cr, 1.3);
            cairo_stroke(cr);
            break;
        case Pattern::Whale: {
            // throat grooves and a few pale freckles
            for (int i = 0; i < 5; ++i) {
                double y = k.cy + k.ht * (0.2 + i * 0.06);
                std::vector<P> pts = {{b.x_at(0.05), y - 2}, {b.x_at(0.2), y + 1}, {b.x_at(0.4), y}};
                Path gp;
                gp.smooth(pts, false);
                gp.emit(cr, warp);
                set(cr, with_alpha(shade(k.bottom, 0.7), 0.7));
                cairo_set_line_width(cr, 1.6);
                cairo_stroke(cr);
            }
            for (int i = 0; i < 22; ++i) {
                P c = warp({b.x_at(rng.range(0.25, 0.95)), k.cy + rng.range(-0.42, -0.05) * k.ht});
                double r = rng.range(1.5, 3.5);
                ellipse(cr, c.x, c.y, r * 1.5, r);
                set(cr, with_alpha(k.pat, 0.5));
                cairo_fill(cr);
            }
            break;
        }
        case Pattern::Orca: {
            // white belly sweep, eye patch and grey saddle
            Path wp;
            // The belly patch runs down to 0.6 of the height, past the body's lower edge, which
            // stays within 0.5, and the clip cuts it to shape.
            wp.move({b.x_at(0.0), k.cy + k.ht * 0.1});
            wp.curve({b.x_at(0.15), k.cy + k.ht * 0.02}, {b.x_at(0.35), k.cy + k.ht * 0.1},
                     {b.x_at(0.55), k.cy + k.ht * 0.12});
            wp.curve({b.x_at(0.68), k.cy + k.ht * 0.05}, {b.x_at(0.74), k.cy - k.ht * 0.12},
                     {b.x_at(0.78), k.cy - k.ht * 0.06});
            wp.curve({b.x_at(0.78), k.cy + k.ht * 0.2}, {b.x_at(0.6), k.cy + k.ht * 0.4},
                     {b.x_at(0.4), k.cy + k.ht * 0.6});
            wp.line({b.x_at(0.0), k.cy + k.ht * 0.6});
            wp.close();
            wp.emit(cr, warp);
            set(cr, k.pat);
            cairo_fill(cr);
            Path ep;
            double ex = b.x_at(0.2), ey = k.cy - k.ht * 0.12;
            ep.move({ex - 4, ey + 2});
            ep.curve({ex + 2, ey - 12}, {ex + 26, ey - 12}, {ex + 32, ey - 4});
            ep.curve({ex + 22, ey + 2}, {ex + 8, ey + 6}, {ex - 4, ey + 2});
            ep.close();
            ep.emit(cr, warp);
            cairo_fill(cr);
            P s = warp({b.x_at(0.55), k.cy - k.ht * 0.36});
            ellipse(cr, s.x, s.y, k.len * 0.08, k.ht * 0.1);
            set(cr, hex(0x8f99b0, 0.8));
            cairo_fill(cr);
            break;
        }
        case Pattern::None:
            break;
    }
    // shading: darker belly side, gloss top left
    body.emit(cr, warp);
    vgrad(cr, y_top, y_bot, hex(0xffffff, 0.0), hex(0x0a1030, 0.22));
    cairo_fill(cr);
    P g = warp({b.x_at(0.33), k.cy - k.ht * 0.25});
    gloss(cr, g.x, g.y, k.len * 0.22, k.ht * 0.14, k.shiny ? 0.85 : 0.55);
    cairo_restore(cr);
    body.emit(cr, warp);
    set(cr, outline);
    cairo_set_line_width(cr, whale ? 3 : 2.5);
    cairo_stroke(cr);

    // gill line
    {
        double u = whale ? 0.26 : 0.27;
        Path gp;
        std::vector<P> pts = {{b.x_at(u) - 2, b.top(u) + k.ht * 0.22},
                              {b.x_at(u) + 3, k.cy},
                              {b.x_at(u) - 1, b.bot(u) - k.ht * 0.16}};
        gp.smooth(pts, false);
        if (!whale) {
            gp.emit(cr, warp);
            set(cr, with_alpha(outline, 0.55));
            cairo_set_line_width(cr, 1.8);
            cairo_stroke(cr);
        }
    }
    // pectoral fin flaps a little with the stroke
    {
        double fx = b.x_at(whale ? 0.3 : 0.33), fy = k.cy + k.ht * (whale ? 0.28 : 0.12);
        double L = whale ? k.len * 0.2 : k.ht * (k.long_fins ? 0.55 : 0.4);
        // Swimming swings the fin between 0.2 and 0.7 radians as stroke goes from -1 to 1. On the
        // hook it stands at 0.45 - 0.1 + 0.5 = 0.85. Only the base point is warped; the fin itself
        // turns as a stiff shape.
        double ang = 0.45 + 0.25 * pose.stroke + (pose.hooked ? 0.5 : 0);
        P base = warp({fx, fy});
        cairo_save(cr);
        cairo_translate(cr, base.x, base.y);
        cairo_rotate(cr, ang);
        cairo_new_path(cr);
        cairo_move_to(cr, 0, -L * 0.12);
        cairo_curve_to(cr, L * 0.4, -L * 0.35, L * 1.0, -L * 0.2, L, 0);
        cairo_curve_to(cr, L * 0.9, L * 0.25, L * 0.4, L * 0.25, 0, L * 0.12);
        cairo_close_path(cr);
        if (whale) {
            set(cr, shade(k.top, 0.95));
            fill_outline(cr, outline, 2.5);
        } else {
            set(cr, with_alpha(shade(k.fin, 1.1), 0.9));
            fill_outline(cr, ink(k.fin), 1.8);
            for (int i = -1; i <= 1; ++i) {
                cairo_move_to(cr, L * 0.1, 0);
                cairo_line_to(cr, L * 0.8, i * L * 0.1);
            }
            set(cr, with_alpha(shade(k.fin, 0.7), 0.6));
            cairo_set_line_width(cr, 1.1);
            cairo_stroke(cr);
        }
        cairo_restore(cr);
    }

    // face
    double eu = whale ? 0.2 : 0.16;
    // The eye lies ahead of the warp's pivot at 0.35, so the tail stroke leaves it still and only
    // the sag on the hook moves it.
    P eye = warp({b.x_at(eu), k.cy - k.ht * (whale ? 0.02 : 0.1)});
    double er = k.eye * (pose.hooked ? 1.25 : 1.0);
    if (!whale) {
        ellipse(cr, eye.x + er * 0.5, eye.y + er * 1.5, er * 0.9, er * 0.5);
        set(cr, hex(0xff7aa8, 0.35));
        cairo_fill(cr);
    }
    cairo_arc(cr, eye.x, eye.y, er, 0, kTau);
    set(cr, hex(0xffffff));
    fill_outline(cr, outline, whale ? 2 : 1.8);
    // On the hook the eye grows by a quarter while the pupil shrinks: for kind 1 the eye goes from
    // 6.5 to 8.1 and the pupil from 3.9 to 2.8, which gives a startled look.
    double pr = pose.hooked ? er * 0.35 : er * 0.6;
    double px = pose.hooked ? eye.x : eye.x - er * 0.25;
    cairo_arc(cr, px, eye.y + (pose.hooked ? 0 : er * 0.05), pr, 0, kTau);
    set(cr, hex(0x141a30));
    cairo_fill(cr);
    // The glint is held at 1 px or more; for the hooked orca the formula alone would give 0.83.
    cairo_arc(cr, px - pr * 0.35, eye.y - pr * 0.4, std::max(1.0, pr * 0.38), 0, kTau);
    set(cr, hex(0xffffff));
    cairo_fill(cr);
    if (pose.hooked) {
        // raised brow
        cairo_move_to(cr, eye.x - er * 1.1, eye.y - er * 1.45);
        cairo_curve_to(cr, eye.x - er * 0.4, eye.y - er * 2.0, eye.x + er * 0.4, eye.y - er * 2.0,
                       eye.x + er * 1.1, eye.y - er * 1.5);
        set(cr, outline);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
    }
    P mouth = warp({b.xn + 3, k.cy + k.ht * 0.08});
    if (pose.hooked) {
        ellipse(cr, mouth.x + 3, mouth.y, whale ? 6 : 3.2, whale ? 5 : 4);
        set(cr, hex(0x5a1a2a));
        fill_outline(cr, outline, 1.5);
    } else if (whale) {
        P m2 = warp({b.x_at(0.2), k.cy + k.ht * 0.14});
        cairo_move_to(cr, mouth.x, mouth.y);
        cairo_curve_to(cr, mouth.x + 20, mouth.y + 8, m2.x - 14, m2.y + 4, m2.x, m2.y - 3);
        set(cr, outline);
        cairo_set_line_width(cr, 2.2);
        cairo_stroke(cr);
    } else {
        cairo_move_to(cr, mouth.x + 1, mouth.y - 1);
        cairo_curve_to(cr, mouth.x + 3, mouth.y + 3, mouth.x + 6, mouth.y + 3, mouth.x + 8, mouth.y + 1);
        set(cr, outline);
        cairo_set_line_width(cr, 1.8);
        cairo_stroke(cr);
    }

    if (k.shiny) {
        double t = (frame - 1) / 11.0;
        struct S {
            double u, v, r, ph;
        };
        const S ss[] = {
            {0.15, -0.75, 7, 0.0}, {0.62, -0.55, 5, 1.7}, {0.95, 0.35, 6, 3.1}, {0.4, 0.6, 4.5, 4.4}};
        for (auto& s : ss) {
            P c = warp({b.x_at(s.u), k.cy + s.v * k.ht});
            // The size moves between 30 and 100 percent of s.r, and the separate phases in ph keep
            // the sparkles out of step. t covers half a cycle over the 12 frames, so playing them
            // backwards returns without a jump. A wider, fainter star goes under the bright one as
            // a halo.
            double r = s.r * (0.65 + 0.35 * std::sin(kPi * t + s.ph));
            sparkle(cr, c.x, c.y, r + 1.5, 0.55);
            sparkle(cr, c.x, c.y, r, 1.0);
        }
    }
}

// The kinds, 1 to 10, each its own shape and colours.
Kind kind_of(int n) {
    Kind k{};
    // Defaults that a case may replace; a field set in neither place stays zero from the braces
    // above. A number outside 1 to 10 would come back with zero width and height, and creature
    // handles 11 and 12 before calling this.
    k.peak = 0.4;
    k.blunt = 0.6;
    k.ped = 0.3;
    k.belly = 1.0;
    k.dorsal_span = 0.4;
    k.dorsal_at = 0.45;
    k.eye = 6;
    k.swing = 7;
    switch (n) {
        case 1:  // orange reef fish with white bands
            // The canvas must hold nose margin, body and tail: 4 + 70 + 24 = 98 of 104 here. The
            // same sum fits for the other kinds, with as little as 2 px to spare in kind 6.
            k.w = 104;
            k.h = 74;
            k.len = 70;
            k.ht = 44;
            k.cy = 37;
            k.blunt = 0.45;
            k.tail = Tail::Round;
            k.tail_len = 24;
            k.tail_spread = 16;
            k.top = hex(0xff7a1a);
            k.bottom = hex(0xffb347);
            k.fin = hex(0xff8f2e);
            k.pattern = Pattern::Bands;
            k.pat = hex(0xffffff);
            k.dorsal = 12;
            k.eye = 6.5;
            break;
        case 2:  // royal blue with a yellow tail
            k.w = 118;
            k.h = 86;
            k.len = 78;
            k.ht = 56;
            k.cy = 43;
            k.peak = 0.45;
            k.blunt = 0.55;
            k.tail = Tail::Fork;
            k.tail_len = 28;
            k.tail_spread = 20;
            k.top = hex(0x2f6ff0);
            k.bottom = hex(0x6fb0ff);
            k.fin = hex(0xffd21f);
            k.pattern = Pattern::Tang;
            k.pat = hex(0x17306e);
            k.dorsal = 10;
            k.dorsal_span = 0.6;
            k.dorsal_at = 0.5;
            k.eye = 7;
            break;
        case 3:  // green perch with bars and a spiny back
            k.w = 130;
            k.h = 80;
            k.len = 92;
            k.ht = 42;
            // Below the canvas's middle of 40, which leaves more room above for the 16 px back
            // fin.
            k.cy = 44;
            k.blunt = 0.75;
            k.ped = 0.32;
            k.tail = Tail::Fork;
            k.tail_len = 28;
            k.tail_spread = 17;
            k.top = hex(0x3f9e3a);
            k.bottom = hex(0xdaf06a);
            k.fin = hex(0xff7a3a);
            k.pattern = Pattern::Bars;
            k.pat = hex(0x1f5a2a);
            k.dorsal = 16;
            k.spiky = true;
            k.dorsal_span = 0.5;
            k.eye = 6;
            break;
        case 4:  // round purple puffer with spots
            k.w = 104;
            k.h = 92;
            k.len = 74;
            k.ht = 62;
            k.cy = 48;
            k.peak = 0.45;
            // At 0.35 the profile rises steeply from the nose and stays full, hence the ball
            // shape; kind 5 with 0.95 keeps nearly the plain sine and looks pointed.
            k.blunt = 0.35;
            k.ped = 0.25;
            k.tail = Tail::Round;
            k.tail_len = 18;
            k.tail_spread = 14;
            k.top = hex(0xa25ae6);
            k.bottom = hex(0xf2c6ff);
            k.fin = hex(0xff9ad0);
            k.pattern = Pattern::Spots;
            k.pat = hex(0xfff0ff);
            k.dorsal = 9;
            k.dorsal_span = 0.2;
            k.dorsal_at = 0.62;
            k.eye = 8;
            k.swing = 5;
            break;
        case 5:  // red snapper, long and pointed
            k.w = 146;
            k.h = 84;
            k.len = 102;
            k.ht = 50;
            k.cy = 44;
            k.peak = 0.38;
            k.blunt = 0.95;
            k.belly = 0.9;
            k.tail = Tail::Fork;
            k.tail_len = 36;
            k.tail_spread = 24;
            k.top = hex(0xe8323a);
            k.bottom = hex(0xffb0a0);
            k.fin = hex(0xff6a5a);
            k.pattern = Pattern::None;
            k.dorsal = 14;
            k.dorsal_span = 0.55;
            k.spiky = true;
            k.eye = 6.5;
            k.swing = 9;
            break;
        case 6:  // slim silver-teal with wavy back lines
            k.w = 148;
            k.h = 62;
            k.len = 110;
            k.ht = 34;
            k.cy = 33;
            k.peak = 0.42;
            k.blunt = 0.9;
            k.ped = 0.22;
            k.tail = Tail::Fork;
            k.tail_len = 32;
            k.tail_spread = 18;
            k.top = hex(0x1f8aa8);
            k.bottom = hex(0xdff6f4);
            k.fin = hex(0x5fd0d8);
            k.pattern = Pattern::BackWaves;
            k.pat = hex(0x10506a);
            k.dorsal = 9;
            k.dorsal_span = 0.22;
            k.dorsal_at = 0.42;
            k.eye = 5.5;
            k.swing = 8;
            break;
        case 7:  // golden fancy fish: the prize
            k.w = 142;
            k.h = 104;
            k.len = 80;
            k.ht = 54;
            k.cy = 50;
            k.peak = 0.42;
            k.blunt = 0.45;
            k.tail = Tail::Veil;
            k.tail_len = 50;
            k.tail_spread = 34;
            k.top = hex(0xffb21a);
            k.bottom = hex(0xfff08a);
            k.fin = hex(0xffc83a);
            k.pattern = Pattern::None;
            k.dorsal = 22;
            k.dorsal_span = 0.45;
            k.long_fins = true;
            k.eye = 7.5;
            k.shiny = true;
            k.swing = 10;
            break;
        case 8:  // rainbow fish with flowing fins
            k.w = 146;
            k.h = 104;
            k.len = 88;
            k.ht = 56;
            k.cy = 52;
            k.peak = 0.45;
            k.blunt = 0.55;
            k.tail = Tail::Lyre;
            k.tail_len = 46;
            k.tail_spread = 32;
            k.top = hex(0x8a6cff);
            k.bottom = hex(0xff9adf);
            k.fin = hex(0x9fe8ff);
            k.pattern = Pattern::Rainbow;
            k.dorsal = 20;
            k.dorsal_span = 0.5;
            k.long_fins = true;
            k.eye = 7;
            k.shiny = true;
            k.swing = 10;
            break;
        case 9:  // blue whale
            k.w = 334;
            k.h = 150;
            k.len = 250;
            k.ht = 78;
            k.cy = 75;
            k.peak = 0.3;
            k.blunt = 0.5;
            k.ped = 0.18;
            k.belly = 1.0;
            k.tail = Tail::Flukes;
            k.tail_len = 70;
            k.tail_spread = 42;
            k.top = hex(0x4d7fc8);
            k.bottom = hex(0xc4dcf4);
            k.fin = hex(0x4d7fc8);
            k.pattern = Pattern::Whale;
            k.pat = hex(0xd8e8ff);
            k.dorsal = 10;
            k.dorsal_span = 0.08;
            k.dorsal_at = 0.78;
            k.eye = 5.5;
            k.swing = 16;
            break;
        case 10:  // orca
            k.w = 296;
            k.h = 158;
            k.len = 218;
            k.ht = 82;
            // The axis is 15 px below the middle of the 158 px canvas, which gives the 50 px fin
            // on the back its space.
            k.cy = 94;
            k.peak = 0.36;
            k.blunt = 0.55;
            k.ped = 0.2;
            k.tail = Tail::Flukes;
            k.tail_len = 62;
            k.tail_spread = 38;
            k.top = hex(0x1f2538);
            k.bottom = hex(0x3a4460);
            k.fin = hex(0x232a40);
            k.pattern = Pattern::Orca;
            k.pat = hex(0xf6f8ff);
            k.dorsal = 50;
            k.dorsal_span = 0.14;
            k.dorsal_at = 0.45;
            k.eye = 5;
            k.swing = 16;
            break;
    }
    return k;
}

// Declared ahead because creature calls them and their bodies come later; the unnamed namespace
// reopened below in the same source file defines these same functions.
Canvas boot();
Canvas tin_can();

}  // namespace

// Draws one picture. Numbers 11 and 12 are still objects and ignore the frame. Frames 1 to 12 swim
// and 13 is the hooked pose, with stroke fixed at -0.4 and the sparkles timed as in frame 4.
// stroke_at is skipped for 13, since its range ends at 12.
Canvas creature(int n, int frame) {
    if (n == 11) return boot();
    if (n == 12) return tin_can();
    Kind k = kind_of(n);
    Canvas c(k.w, k.h);
    Pose pose;
    pose.hooked = frame == 13;
    pose.stroke = pose.hooked ? -0.4 : stroke_at(frame);
    draw_swimmer(c.cr(), k, pose, pose.hooked ? 4 : frame);
    return c;
}

namespace {

// Old boot, hanging by its laces, dripping.
Canvas boot() {
    Canvas c(92, 100);
    cairo_t* cr = c.cr();
    // From here the origin is near the canvas centre and slightly turned, so the parts are given
    // as offsets around zero.
    cairo_translate(cr, 46, 52);
    cairo_rotate(cr, -0.12);
    Col leather = hex(0x8a5a2e);
    // shaft and foot
    cairo_new_path(cr);
    cairo_move_to(cr, -12, -40);
    cairo_line_to(cr, 18, -40);
    cairo_curve_to(cr, 20, -15, 18, 2, 20, 10);
    cairo_curve_to(cr, 22, 18, 34, 20, 38, 28);
    cairo_curve_to(cr, 40, 34, 36, 38, 28, 38);
    cairo_line_to(cr, -30, 38);
    cairo_curve_to(cr, -36, 38, -38, 30, -34, 24);
    cairo_curve_to(cr, -26, 14, -14, 8, -14, -6);
    cairo_close_path(cr);
    lit(cr, -38, -40, 78, 78, leather);
    fill_outline(cr, ink(leather), 2.5);
    // sole
    rounded_rect(cr, -38, 33, 78, 9, 4);
    set(cr, hex(0x3a3346));
    fill_outline(cr, ink(hex(0x3a3346)), 2.5);
    // cuff
    rounded_rect(cr, -15, -46, 36, 10, 4);
    set(cr, shade(leather, 0.8));
    fill_outline(cr, ink(leather), 2.5);
    // patch and stitches
    rounded_rect(cr, -10, 14, 16, 12, 3);
    set(cr, hex(0x6f8f4a));
    fill_outline(cr, ink(hex(0x6f8f4a)), 1.8);
    for (int i = 0; i < 4; ++i) {
        cairo_move_to(cr, 16, -26 + i * 8);
        cairo_line_to(cr, 2, -22 + i * 8);
    }
    set(cr, hex(0xf2e0b0));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    // loose lace
    cairo_move_to(cr, 4, -26);
    cairo_curve_to(cr, -8, -30, -20, -20, -22, -10);
    set(cr, hex(0xf2e0b0));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    gloss(cr, -2, -26, 9, 12, 0.35);
    // a strand of weed and a drip
    cairo_move_to(cr, 28, 36);
    cairo_curve_to(cr, 34, 46, 26, 50, 30, 58);
    set(cr, hex(0x3f9e3a));
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    // Back to plain pixels, so the drip is not tilted with the boot and sits near the lower edge,
    // at y = 95 of 100. tin_can does the same for its own drip.
    cairo_identity_matrix(cr);
    cairo_arc(cr, 22, 95, 3, 0, kTau);
    set(cr, hex(0x8fe6ff));
    fill_outline(cr, hex(0x2a7fb8), 1.4);
    return c;
}

// Tin can with a faded label and a bent-open lid.
Canvas tin_can() {
    Canvas c(72, 96);
    cairo_t* cr = c.cr();
    cairo_translate(cr, 36, 50);
    cairo_rotate(cr, 0.15);
    Col tin = hex(0xb8c2d0);
    cairo_new_path(cr);
    cairo_move_to(cr, -22, -30);
    cairo_line_to(cr, -22, 30);
    cairo_curve_to(cr, -22, 38, 22, 38, 22, 30);
    cairo_line_to(cr, 22, -30);
    cairo_close_path(cr);
    // The brightest stop is 0.35 of the way across, at x = -6.6, and the darkest at the right
    // edge, which makes the flat outline look round and lit from the left.
    cairo_pattern_t* g = cairo_pattern_create_linear(-22, 0, 22, 0);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.85, 0.88, 0.93);
    cairo_pattern_add_color_stop_rgb(g, 0.35, 1, 1, 1);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.52, 0.56, 0.64);
    cairo_set_source(cr, g);
    cairo_pattern_destroy(g);
    fill_outline(cr, ink(tin), 2.5);
    // label band
    cairo_new_path(cr);
    cairo_move_to(cr, -22, -16);
    // Both label edges bow down by 0.75 * 6 = 4.5 px, in the same sense as the can's curved
    // bottom, so the label seems to wrap round it.
    cairo_curve_to(cr, -22, -10, 22, -10, 22, -16);
    cairo_line_to(cr, 22, 16);
    cairo_curve_to(cr, 22, 22, -22, 22, -22, 16);
    cairo_close_path(cr);
    set(cr, hex(0xe84a3a));
    fill_outline(cr, ink(hex(0xe84a3a)), 2);
    // a fish on the label
    ellipse(cr, -1, 3, 9, 5);
    set(cr, hex(0xfff2c0));
    cairo_fill(cr);
    cairo_move_to(cr, 7, 3);
    cairo_line_to(cr, 14, -2);
    cairo_line_to(cr, 14, 8);
    cairo_close_path(cr);
    cairo_fill(cr);
    // rust spots
    Rng r(12);
    for (int i = 0; i < 6; ++i) {
        ellipse(cr, r.range(-18, 18), r.range(22, 32), r.range(1.5, 3.5), r.range(1, 2.5));
        set(cr, hex(0xb0602a, 0.75));
        cairo_fill(cr);
    }
    // top rim and the lid bent up
    ellipse(cr, 0, -30, 22, 6);
    set(cr, hex(0x59606e));
    fill_outline(cr, ink(tin), 2.5);
    cairo_save(cr);
    cairo_translate(cr, 18, -32);
    cairo_rotate(cr, -1.0);
    ellipse(cr, -20, 0, 20, 5.5);
    set(cr, hex(0xd6dce6));
    fill_outline(cr, ink(tin), 2.2);
    cairo_restore(cr);
    gloss(cr, -12, -4, 4, 20, 0.5);
    cairo_identity_matrix(cr);
    cairo_arc(cr, 30, 92, 2.5, 0, kTau);
    set(cr, hex(0x8fe6ff));
    fill_outline(cr, hex(0x2a7fb8), 1.3);
    return c;
}

}  // namespace

// Ten kinds with 13 frames each give 130 entries; the boot and the can add one each, under frame
// number 13. n and f are captured by value because the loops are over before a stored drawing
// function runs.
void add_creatures(Assets& out) {
    for (int n = 1; n <= 10; ++n)
        for (int f = 1; f <= 13; ++f)
            out.push_back({"PA_Fish_" + std::to_string(n) + "_" + std::to_string(f) + ".png",
                           [n, f] { return creature(n, f); }});
    out.push_back({"PA_Fish_11_13.png", boot});
    out.push_back({"PA_Fish_12_13.png", tin_can});
}

}  // namespace art
