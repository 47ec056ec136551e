// The angler in his boat with the bucket, the line and the hook. These parts
// are drawn in the play scene's own coordinates (y up) so that, placed where
// the scene puts them, they fit together into one picture.
#include <cmath>

#include "art.h"

namespace art {
namespace {

constexpr double kTau = 2 * kPi;

// A canvas of size w x h whose centre lands on design point (cx, cy); drawing
// uses design coordinates with y up.
Canvas placed(double cx, double cy, int w, int h) {
    // One matrix does both the shift and the flip: canvas x is x - (cx - w/2) and canvas y is cy +
    // h/2 - y. In boat_front the centre (433, 554) and size 440 x 150 put the canvas's top left at
    // design (213, 629), so the rail's first point (234, 590) lands on pixel (21, 39).
    Canvas c(w, h);
    cairo_matrix_t m;
    cairo_matrix_init(&m, 1, 0, 0, -1, -(cx - w / 2.0), cy + h / 2.0);
    cairo_set_matrix(c.cr(), &m);
    return c;
}

// Light from the top left in y-up space.
void lit_up(cairo_t* cr, double x, double y_bottom, double w, double h, Col base) {
    // The start passed on is the top edge and the height is negative, so the shading runs down the
    // picture although y grows upward. For the raincoat, 548 and 118 become a start at 666 that
    // runs down to 548.
    lit(cr, x, y_bottom + h, w, -h, base);
}
void gloss_up(cairo_t* cr, double cx, double cy, double rx, double ry, double a) {
    gloss(cr, cx, cy, rx, -ry, a);
}

// Boat outline, shared by the front and the back halves.
const std::vector<P> kGunwale = {{234, 590}, {300, 572}, {400, 562}, {500, 566}, {580, 583}, {642, 614}};
// Lies above kGunwale at every x they share, 586 against 572 at x = 300 for instance, and that gap
// is the open inside of the boat. Its first point (237, 598) is typed again in boat_back for the
// stern wall, so move both together.
const std::vector<P> kFarGunwale = {{237, 598}, {300, 586}, {400, 579}, {500, 582}, {580, 596}, {640, 616}};
const Col kWood = hex(0xd0843f);
const Col kWoodDark = hex(0x7a4220);
const Col kStripe = hex(0x2fb5b0);

// Leaves the closed outline as the current path and paints nothing. The lower curve starts at the
// gunwale's last point (642, 614) and ends at its first (234, 590); if the ends of kGunwale
// change, these two must follow or the hull gets a step. boat_front calls it twice because
// clipping uses up the path.
void hull_path(cairo_t* cr) {
    cairo_new_path(cr);
    smooth_open(cr, kGunwale);
    std::vector<P> lower = {{642, 614}, {622, 572}, {588, 526}, {530, 501}, {430, 494},
                            {330, 498}, {272, 515}, {246, 538}, {234, 590}};
    smooth_open(cr, lower, false);
    cairo_close_path(cr);
}

// Shifts straight down, not at right angles to the curve, so a band between two offsets keeps a
// constant vertical height. y is up, hence the minus: 8 takes (234, 590) to (234, 582), and a
// negative distance lifts, as the rail highlight does with -1.2.
std::vector<P> offset_down(const std::vector<P>& line, double d) {
    std::vector<P> out;
    for (auto& p : line) out.push_back({p.x, p.y - d});
    return out;
}

Canvas boat_front() {
    Canvas c = placed(433, 554, 440, 150);
    cairo_t* cr = c.cr();
    hull_path(cr);
    vgrad(cr, 615, 500, shade(kWood, 1.12), shade(kWood, 0.72));
    cairo_fill_preserve(cr);
    cairo_save(cr);
    cairo_clip(cr);
    // painted stripe under the rail
    cairo_new_path(cr);
    smooth_open(cr, offset_down(kGunwale, 8));
    // The stripe is outlined by two edges 12 units apart, the upper one running left to right and
    // the lower one right to left. Without the reverse the second edge would begin at the left
    // again and the band would cross itself.
    auto lower = offset_down(kGunwale, 20);
    std::reverse(lower.begin(), lower.end());
    smooth_open(cr, lower, false);
    cairo_close_path(cr);
    set(cr, kStripe);
    cairo_fill(cr);
    // plank seams
    for (double d : {8.0, 20.0, 38.0, 56.0, 74.0}) {
        stroke_curve(cr, offset_down(kGunwale, d), with_alpha(kWoodDark, 0.75), 2);
    }
    // rivets along the seams
    for (double d : {29.0, 47.0, 65.0})
        for (int i = 0; i < 9; ++i) {
            // Rivets run from x = 275 to 595, inside the rail's 234 to 642, so a segment is found
            // for each of them and y is set. Their depths 29, 47 and 65 lie halfway between the
            // seams at 20, 38, 56 and 74.
            double x = 275 + i * 40;
            double y = 0;
            // follow the gunwale height roughly
            for (size_t j = 0; j + 1 < kGunwale.size(); ++j)
                if (x >= kGunwale[j].x && x <= kGunwale[j + 1].x) {
                    // Linear interpolation within the matching segment: x = 355 lies between 300
                    // and 400, so t is 0.55 and y is 572 - 5.5 = 566.5. This needs kGunwale sorted
                    // by rising x without repeats, or t could divide by zero or no segment would
                    // match.
                    double t = (x - kGunwale[j].x) / (kGunwale[j + 1].x - kGunwale[j].x);
                    y = kGunwale[j].y + t * (kGunwale[j + 1].y - kGunwale[j].y);
                }
            cairo_arc(cr, x, y - d, 1.8, 0, kTau);
            set(cr, hex(0x5a3018, 0.8));
            cairo_fill(cr);
        }
    // shade towards the waterline and a shine on the upper left
    cairo_rectangle(cr, 200, 470, 460, 60);
    vgrad(cr, 530, 495, hex(0x0a2040, 0), hex(0x0a2040, 0.35));
    cairo_fill(cr);
    gloss_up(cr, 330, 562, 70, 10, 0.3);
    // Lifts the clip. The rail's strokes lie partly outside the hull and would otherwise be cut
    // off along its edge.
    cairo_restore(cr);
    hull_path(cr);
    set(cr, ink(kWood));
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    // rail
    stroke_curve(cr, kGunwale, ink(kWood), 11);
    // A narrower stroke over the 11 wide dark one leaves a 2.5 border on both sides; limb and the
    // bucket's front rim get their outlines the same way.
    stroke_curve(cr, kGunwale, hex(0xe8a560), 6);
    stroke_curve(cr, offset_down(kGunwale, -1.2), hex(0xffd9a0, 0.8), 1.6);
    // life ring on the side
    double rx = 284, ry = 543;
    cairo_arc(cr, rx, ry, 17, 0, kTau);
    // The inner circle runs the other way round, so under cairo's default winding rule the two
    // cancel in the middle and the hole stays open.
    cairo_arc_negative(cr, rx, ry, 8, kTau, 0);
    set(cr, hex(0xffffff));
    fill_outline(cr, hex(0x7a2a2a), 2.2);
    cairo_save(cr);
    cairo_arc(cr, rx, ry, 16, 0, kTau);
    cairo_arc_negative(cr, rx, ry, 9, kTau, 0);
    cairo_clip(cr);
    for (int i = 0; i < 4; ++i) {
        double a = i * kPi / 2 + kPi / 4;
        cairo_move_to(cr, rx, ry);
        cairo_arc(cr, rx, ry, 20, a - 0.4, a + 0.4);
        cairo_close_path(cr);
    }
    set(cr, hex(0xf0483e));
    cairo_fill(cr);
    cairo_restore(cr);
    gloss_up(cr, rx - 6, ry + 7, 6, 3, 0.7);
    return c;
}

Canvas boat_back() {
    Canvas c = placed(431, 561, 430, 120);
    cairo_t* cr = c.cr();
    cairo_new_path(cr);
    smooth_open(cr, kFarGunwale);
    // The wall's lower edge is a straight line at y = 540, below the near rail's lowest point of
    // 562, so boat_front hides the cut when laid on top. Raised too far, it would show through the
    // opening.
    cairo_line_to(cr, 600, 540);
    cairo_line_to(cr, 260, 540);
    cairo_close_path(cr);
    vgrad(cr, 600, 545, hex(0x8a4e26), hex(0x5a2c12));
    cairo_fill_preserve(cr);
    cairo_save(cr);
    cairo_clip(cr);
    for (double d : {9.0, 20.0}) {
        stroke_curve(cr, offset_down(kFarGunwale, d), hex(0x4a220c, 0.7), 2);
    }
    cairo_restore(cr);
    cairo_new_path(cr);
    // closing wall at the stern
    cairo_move_to(cr, 237, 598);
    cairo_line_to(cr, 234, 590);
    set(cr, ink(kWood));
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    stroke_curve(cr, kFarGunwale, ink(kWood), 9);
    stroke_curve(cr, kFarGunwale, hex(0xc98a4e), 4.5);
    return c;
}

// Where the rod runs: from the butt in his hands up to the tip at (625, 758).
const P kButt = {486, 588};
const P kTip = {625, 758};
// Point on the rod as a fraction of its length, 0 at the butt and 1 at the tip. It is not clamped,
// and the grip uses that: -0.02 gives (483.2, 584.6), just beyond the butt. Grip, hands, guides
// and reel are all placed through it, so they move with kButt and kTip.
P along(double t) { return {kButt.x + (kTip.x - kButt.x) * t, kButt.y + (kTip.y - kButt.y) * t}; }

void limb(cairo_t* cr, const std::vector<P>& pts, double w, Col col) {
    stroke_curve(cr, pts, ink(col), w + 5);
    stroke_curve(cr, pts, col, w);
}

const Col kSkin = hex(0xffcc99);
const Col kCoat = hex(0xffc928);

// Draws body, arms and rod but no head, which comes from the face parts. The canvas spans x 390 to
// 630 and y 525 to 765, so the tip at (625, 758) has only 5 units to spare on the right and 7
// above; a longer rod needs a larger canvas. Painting order gives the depth: far arm, rod, near
// arm, then hands.
Canvas angler() {
    Canvas c = placed(510, 645, 240, 240);
    cairo_t* cr = c.cr();
    // neck
    rounded_rect(cr, 421, 650, 20, 24, 6);
    set(cr, shade(kSkin, 0.9));
    fill_outline(cr, ink(kSkin), 2.5);
    // raincoat body
    cairo_new_path(cr);
    cairo_move_to(cr, 394, 548);
    cairo_curve_to(cr, 392, 600, 390, 640, 408, 656);
    cairo_curve_to(cr, 420, 666, 444, 666, 458, 660);
    cairo_curve_to(cr, 476, 652, 484, 630, 486, 600);
    cairo_line_to(cr, 488, 548);
    cairo_close_path(cr);
    lit_up(cr, 390, 548, 98, 118, kCoat);
    fill_outline(cr, ink(kCoat), 3);
    // front seam and buttons
    cairo_move_to(cr, 436, 655);
    cairo_curve_to(cr, 438, 620, 437, 590, 438, 550);
    set(cr, with_alpha(ink(kCoat), 0.6));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    for (double y : {632.0, 606.0, 580.0}) {
        cairo_arc(cr, 444, y, 3.5, 0, kTau);
        set(cr, hex(0x3a5fa8));
        fill_outline(cr, ink(hex(0x3a5fa8)), 1.5);
    }
    // collar
    cairo_new_path(cr);
    cairo_move_to(cr, 410, 660);
    cairo_line_to(cr, 431, 642);
    cairo_line_to(cr, 452, 662);
    cairo_line_to(cr, 440, 668);
    cairo_line_to(cr, 431, 658);
    cairo_line_to(cr, 420, 668);
    cairo_close_path(cr);
    set(cr, shade(kCoat, 1.2));
    fill_outline(cr, ink(kCoat), 2.2);
    // far arm reaches across to the lower hand
    P h1 = along(0.16), h2 = along(0.33);
    // Goes in before the rod so that the rod passes over the sleeve, and is a little darker than
    // the near arm. It stops just short of the hand's centre, and the hand covers its end later.
    limb(cr, {{404, 636}, {418, 596}, {460, 590}, {h1.x - 4, h1.y - 2}}, 15, shade(kCoat, 0.92));
    // rod: cork grip, blank tapering to the tip, guides and reel
    P g0 = along(-0.02), g1 = along(0.24);
    cairo_move_to(cr, g0.x, g0.y);
    cairo_line_to(cr, g1.x, g1.y);
    set(cr, hex(0x5a3a20));
    cairo_set_line_width(cr, 11);
    cairo_stroke(cr);
    cairo_move_to(cr, g0.x, g0.y);
    cairo_line_to(cr, g1.x, g1.y);
    set(cr, hex(0xd2a066));
    cairo_set_line_width(cr, 7);
    cairo_stroke(cr);
    {
        double dx = kTip.x - kButt.x, dy = kTip.y - kButt.y, L = std::hypot(dx, dy);
        // The unit normal to the rod. With dx = 139 and dy = 170, L is about 219.6 and the normal
        // about (-0.77, 0.63), up and to the left. Adding it moves to the lit side, subtracting it
        // to the underside, where guides and reel hang.
        double nx = -dy / L, ny = dx / L;
        P a = along(0.24);
        cairo_new_path(cr);
        cairo_move_to(cr, a.x + nx * 3.2, a.y + ny * 3.2);
        cairo_line_to(cr, kTip.x + nx * 1.2, kTip.y + ny * 1.2);
        cairo_line_to(cr, kTip.x - nx * 1.2, kTip.y - ny * 1.2);
        cairo_line_to(cr, a.x - nx * 3.2, a.y - ny * 3.2);
        cairo_close_path(cr);
        set(cr, hex(0x2b3350));
        fill_outline(cr, hex(0x151a2c), 1.5);
        cairo_move_to(cr, a.x + nx * 1.2, a.y + ny * 1.2);
        cairo_line_to(cr, kTip.x + nx * 0.4, kTip.y + ny * 0.4);
        set(cr, hex(0x8fa8e0, 0.8));
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        for (double t : {0.45, 0.65, 0.83}) {
            P q = along(t);
            cairo_arc(cr, q.x - nx * 4, q.y - ny * 4, 2.2, 0, kTau);
            set(cr, hex(0xd0d8e8));
            fill_outline(cr, hex(0x151a2c), 1.2);
        }
        // line from the reel up along the rod
        P r = along(0.27);
        P reel = {r.x - nx * 10, r.y - ny * 10};
        cairo_move_to(cr, reel.x, reel.y);
        // These fractions and the offset of 4 repeat those of the guide rings above, so the line
        // goes through the rings; change both loops together.
        for (double t : {0.45, 0.65, 0.83}) {
            P q = along(t);
            cairo_line_to(cr, q.x - nx * 4, q.y - ny * 4);
        }
        cairo_line_to(cr, kTip.x, kTip.y);
        set(cr, hex(0xf4f8ff, 0.9));
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        cairo_arc(cr, reel.x, reel.y, 9, 0, kTau);
        cairo_pattern_t* g = cairo_pattern_create_radial(reel.x - 3, reel.y + 3, 1, reel.x, reel.y, 9);
        cairo_pattern_add_color_stop_rgb(g, 0, 1, 1, 1);
        cairo_pattern_add_color_stop_rgb(g, 1, 0.55, 0.6, 0.7);
        cairo_set_source(cr, g);
        cairo_pattern_destroy(g);
        fill_outline(cr, hex(0x2b3350), 2);
        cairo_arc(cr, reel.x, reel.y, 3, 0, kTau);
        set(cr, hex(0xf0483e));
        cairo_fill(cr);
        cairo_move_to(cr, reel.x, reel.y);
        cairo_line_to(cr, reel.x + 10, reel.y - 6);
        set(cr, hex(0x2b3350));
        cairo_set_line_width(cr, 2.5);
        cairo_stroke(cr);
        cairo_arc(cr, reel.x + 10, reel.y - 6, 2.5, 0, kTau);
        set(cr, hex(0xf0483e));
        cairo_fill(cr);
    }
    // tip ring
    cairo_arc(cr, kTip.x, kTip.y, 2.5, 0, kTau);
    set(cr, hex(0xd0d8e8));
    fill_outline(cr, hex(0x151a2c), 1.2);
    // near arm to the upper hand
    limb(cr, {{470, 640}, {494, 622}, {h2.x - 8, h2.y - 6}}, 15, kCoat);
    // Hands come last and close over the rod. The lower one at 0.16 holds the cork, which runs
    // from -0.02 to 0.24; the upper one at 0.33 grips the blank above it.
    for (P h : {h1, h2}) {
        ellipse(cr, h.x, h.y, 8.5, 7.5);
        set(cr, kSkin);
        fill_outline(cr, ink(kSkin), 2.2);
    }
    return c;
}

// Face parts: one shared canvas centred on (431, 705).
constexpr double kFaceX = 431, kFaceY = 705;
constexpr int kFaceW = 140, kFaceH = 140;
// Whites, eye holes, pupils and brows are all placed from these two points, so the eyes can be
// moved here alone.
const P kEyeL = {419, 706}, kEyeR = {444, 706};
constexpr double kEyeRx = 7.5, kEyeRy = 9.5;

// The face parts, cap included, all use this same canvas, so the pictures line up when stacked at
// one position.
Canvas face_canvas() { return placed(kFaceX, kFaceY, kFaceW, kFaceH); }

Canvas eye_white() {
    Canvas c = face_canvas();
    cairo_t* cr = c.cr();
    for (P e : {kEyeL, kEyeR}) {
        // Two units larger than the holes in face on every side, so the skin overlaps the whites
        // and no gap opens at the rim.
        ellipse(cr, e.x, e.y, kEyeRx + 2, kEyeRy + 2);
        set(cr, hex(0xffffff));
        cairo_fill(cr);
    }
    return c;
}

Canvas face() {
    Canvas c = face_canvas();
    cairo_t* cr = c.cr();
    // ears
    for (double ex : {394.0, 468.0}) {
        ellipse(cr, ex, 700, 8, 10);
        set(cr, shade(kSkin, 0.95));
        fill_outline(cr, ink(kSkin), 2.5);
    }
    // hair at the sides, under the cap
    for (int s : {-1, 1}) {
        cairo_new_path(cr);
        cairo_move_to(cr, 431 + s * 38, 728);
        cairo_curve_to(cr, 431 + s * 42, 716, 431 + s * 40, 706, 431 + s * 36, 700);
        cairo_line_to(cr, 431 + s * 30, 722);
        cairo_close_path(cr);
        set(cr, hex(0x8a4a22));
        fill_outline(cr, ink(hex(0x8a4a22)), 2);
    }
    // head with two eye holes: the whites show through from below
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_new_path(cr);
    ellipse(cr, 431, 699, 36, 37);
    // Under the even-odd rule a spot inside both the head and an eye ellipse is enclosed twice and
    // stays unpainted. The eye ellipses must remain inside the head and apart from each other for
    // that to hold.
    for (P e : {kEyeL, kEyeR}) ellipse(cr, e.x, e.y, kEyeRx, kEyeRy);
    lit_up(cr, 395, 662, 72, 74, kSkin);
    fill_outline(cr, ink(kSkin), 2.6);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    // cheeks
    for (double cx : {408.0, 456.0}) {
        ellipse(cr, cx, 688, 8, 5);
        set(cr, hex(0xff7a7a, 0.35));
        cairo_fill(cr);
    }
    // brows
    for (P e : {kEyeL, kEyeR}) {
        cairo_move_to(cr, e.x - 7, e.y + 13);
        cairo_curve_to(cr, e.x - 3, e.y + 17, e.x + 3, e.y + 17, e.x + 7, e.y + 14);
    }
    set(cr, hex(0x6a3418));
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    // stubble on the chin
    ellipse(cr, 432, 674, 20, 10);
    set(cr, hex(0x8a4a22, 0.12));
    cairo_fill(cr);
    return c;
}

Canvas eye_lance() {
    Canvas c = face_canvas();
    cairo_t* cr = c.cr();
    for (P e : {kEyeL, kEyeR}) {
        ellipse(cr, e.x + 2, e.y - 0.5, 4, 5);
        set(cr, hex(0x1b2340));
        cairo_fill(cr);
        cairo_arc(cr, e.x + 0.8, e.y + 1.6, 1.5, 0, kTau);
        set(cr, hex(0xffffff));
        cairo_fill(cr);
    }
    return c;
}

Canvas cap() {
    Canvas c = face_canvas();
    cairo_t* cr = c.cr();
    Col red = hex(0xe8403a);
    // brim to the right, under the crown
    cairo_new_path(cr);
    cairo_move_to(cr, 440, 728);
    cairo_curve_to(cr, 462, 732, 486, 728, 496, 720);
    cairo_curve_to(cr, 488, 714, 462, 716, 440, 720);
    cairo_close_path(cr);
    set(cr, shade(red, 0.8));
    fill_outline(cr, ink(red), 2.5);
    // crown
    cairo_new_path(cr);
    cairo_move_to(cr, 393, 722);
    cairo_curve_to(cr, 392, 760, 468, 764, 470, 724);
    cairo_curve_to(cr, 445, 730, 418, 730, 393, 722);
    cairo_close_path(cr);
    lit_up(cr, 392, 720, 80, 40, red);
    fill_outline(cr, ink(red), 2.6);
    // front panel with a little fish badge
    cairo_new_path(cr);
    cairo_move_to(cr, 418, 727);
    cairo_curve_to(cr, 420, 748, 450, 750, 456, 728);
    cairo_close_path(cr);
    set(cr, hex(0xffffff));
    fill_outline(cr, ink(red), 2);
    ellipse(cr, 435, 735, 7, 4);
    set(cr, hex(0x2f8fea));
    cairo_fill(cr);
    cairo_move_to(cr, 441, 735);
    cairo_line_to(cr, 447, 739);
    cairo_line_to(cr, 447, 731);
    cairo_close_path(cr);
    cairo_fill(cr);
    // button on top and a shine
    cairo_arc(cr, 431, 752, 4, 0, kTau);
    set(cr, shade(red, 0.85));
    fill_outline(cr, ink(red), 2);
    gloss_up(cr, 410, 744, 9, 6, 0.6);
    return c;
}

Canvas nose() {
    Canvas c = face_canvas();
    cairo_t* cr = c.cr();
    ellipse(cr, 432, 693, 7.5, 6.5);
    lit_up(cr, 424, 686, 15, 13, hex(0xffa57a));
    fill_outline(cr, ink(kSkin), 2.2);
    ellipse(cr, 429.5, 695.5, 2.5, 1.8);
    set(cr, hex(0xffffff, 0.8));
    cairo_fill(cr);
    return c;
}

enum class Mouth { Normal, Smile, Shock };

Canvas mouth(Mouth m) {
    Canvas c = face_canvas();
    cairo_t* cr = c.cr();
    Col lip = hex(0x8a2a2a);
    if (m == Mouth::Normal) {
        cairo_move_to(cr, 421, 682);
        cairo_curve_to(cr, 426, 676, 438, 676, 444, 682);
        set(cr, lip);
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
    } else if (m == Mouth::Smile) {
        cairo_new_path(cr);
        cairo_move_to(cr, 417, 684);
        cairo_curve_to(cr, 420, 664, 444, 664, 448, 684);
        cairo_curve_to(cr, 438, 681, 427, 681, 417, 684);
        cairo_close_path(cr);
        set(cr, hex(0x6a1a22));
        cairo_fill_preserve(cr);
        cairo_save(cr);
        cairo_clip_preserve(cr);
        rounded_rect(cr, 420, 677, 26, 8, 2);
        set(cr, hex(0xffffff));
        cairo_fill(cr);
        ellipse(cr, 433, 668, 9, 5);
        set(cr, hex(0xff6a7a));
        cairo_fill(cr);
        cairo_restore(cr);
        set(cr, lip);
        cairo_set_line_width(cr, 2.4);
        cairo_stroke(cr);
    } else {
        ellipse(cr, 432, 677, 6, 8);
        set(cr, hex(0x5a1a22));
        fill_outline(cr, lip, 2.4);
        ellipse(cr, 432, 672, 3.5, 2.5);
        set(cr, hex(0xff6a7a));
        cairo_fill(cr);
    }
    return c;
}

// Bucket parts: the rim sits at (346, 586).
constexpr double kRimX = 346, kRimY = 586, kRimRx = 32, kRimRy = 8;
const Col kPail = hex(0x3a9ae0);

Canvas bucket_back() {
    Canvas c = placed(346, 553, 90, 130);
    cairo_t* cr = c.cr();
    // handle arches over, behind everything
    cairo_new_path(cr);
    cairo_move_to(cr, kRimX - kRimRx + 2, kRimY);
    cairo_curve_to(cr, kRimX - 26, 618, kRimX + 26, 618, kRimX + kRimRx - 2, kRimY);
    set(cr, hex(0x2b3350));
    cairo_set_line_width(cr, 5);
    cairo_stroke(cr);
    cairo_new_path(cr);
    cairo_move_to(cr, kRimX - kRimRx + 2, kRimY);
    cairo_curve_to(cr, kRimX - 26, 618, kRimX + 26, 618, kRimX + kRimRx - 2, kRimY);
    set(cr, hex(0xc8d2e0));
    cairo_set_line_width(cr, 2.2);
    cairo_stroke(cr);
    // inside of the pail
    ellipse(cr, kRimX, kRimY, kRimRx, kRimRy);
    vgrad(cr, kRimY + kRimRy, kRimY - kRimRy, hex(0x1a4f80), hex(0x2f78b8));
    fill_outline(cr, ink(kPail), 2.5);
    // back half of the rim
    cairo_new_path(cr);
    cairo_save(cr);
    cairo_translate(cr, kRimX, kRimY);
    // The scale applies while the arc is added, and cairo_restore drops it before the stroke.
    // Stroking while still scaled would stretch the pen 30.5 by 6.8 along with the circle. The
    // path keeps its points across the restore.
    cairo_scale(cr, kRimRx - 1.5, kRimRy - 1.2);
    cairo_arc(cr, 0, 0, 1, 0, kPi);
    cairo_restore(cr);
    set(cr, shade(kPail, 1.3));
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    return c;
}

Canvas bucket_water() {
    Canvas c = placed(345, 578, 64, 20);
    cairo_t* cr = c.cr();
    // The surface is 8 lower than the rim and narrower, 28 against 32. The front rim dips to 578,
    // so bucket_top covers the water's near half when it is laid over this.
    ellipse(cr, 345, 578, 28, 6.5);
    vgrad(cr, 584, 572, hex(0x9aeaff), hex(0x3fb7e8));
    fill_outline(cr, hex(0x2a7fb8), 1.8);
    ellipse(cr, 337, 580, 9, 2);
    set(cr, hex(0xffffff, 0.75));
    cairo_fill(cr);
    return c;
}

Canvas bucket_top() {
    Canvas c = placed(348, 547, 90, 96);
    cairo_t* cr = c.cr();
    // Outline of the front wall, called once for fill and clip and again for the final stroke,
    // because clipping clears the path. Its top edge is the rim's lower half: going from 0 to -kPi
    // passes through the lowest point with y up, which leaves the opening free for the water and
    // the back part.
    auto body = [&] {
        cairo_new_path(cr);
        cairo_move_to(cr, kRimX - kRimRx, kRimY);
        cairo_line_to(cr, kRimX - 25, 515);
        cairo_curve_to(cr, kRimX - 20, 508, kRimX + 20, 508, kRimX + 25, 515);
        cairo_line_to(cr, kRimX + kRimRx, kRimY);
        // front arc of the rim, right to left along the lower half
        cairo_save(cr);
        cairo_translate(cr, kRimX, kRimY);
        cairo_scale(cr, kRimRx, kRimRy);
        cairo_arc_negative(cr, 0, 0, 1, 0, -kPi);
        cairo_restore(cr);
        cairo_close_path(cr);
    };
    body();
    cairo_pattern_t* g = cairo_pattern_create_linear(kRimX - kRimRx, 0, kRimX + kRimRx, 0);
    Col hi = shade(kPail, 1.3), lo = shade(kPail, 0.7);
    cairo_pattern_add_color_stop_rgb(g, 0, kPail.r, kPail.g, kPail.b);
    cairo_pattern_add_color_stop_rgb(g, 0.3, hi.r, hi.g, hi.b);
    cairo_pattern_add_color_stop_rgb(g, 1, lo.r, lo.g, lo.b);
    cairo_set_source(cr, g);
    cairo_pattern_destroy(g);
    cairo_fill_preserve(cr);
    cairo_save(cr);
    cairo_clip(cr);
    for (double y : {560.0, 536.0}) {
        cairo_new_path(cr);
        cairo_save(cr);
        cairo_translate(cr, kRimX, y);
        cairo_scale(cr, 34, 7);
        cairo_arc_negative(cr, 0, 0, 1, 0, -kPi);
        cairo_restore(cr);
        set(cr, with_alpha(shade(kPail, 0.6), 0.8));
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
    }
    gloss_up(cr, kRimX - 16, 560, 5, 22, 0.45);
    cairo_restore(cr);
    body();
    set(cr, ink(kPail));
    cairo_set_line_width(cr, 2.6);
    cairo_stroke(cr);
    // rolled front rim
    auto rim = [&](Col c, double width) {
        cairo_new_path(cr);
        cairo_save(cr);
        cairo_translate(cr, kRimX, kRimY);
        cairo_scale(cr, kRimRx, kRimRy);
        cairo_arc_negative(cr, 0, 0, 1, 0, -kPi);
        cairo_restore(cr);
        set(cr, c);
        cairo_set_line_width(cr, width);
        cairo_stroke(cr);
    };
    rim(ink(kPail), 6.5);
    rim(shade(kPail, 1.45), 3);
    // handle lugs
    for (int s : {-1, 1}) {
        // The lugs sit 30 to either side of the centre, the x where bucket_back ends its handle,
        // and so cover those ends.
        cairo_arc(cr, kRimX + s * (kRimRx - 2), kRimY - 1, 3, 0, kTau);
        set(cr, hex(0xc8d2e0));
        fill_outline(cr, hex(0x2b3350), 1.5);
    }
    return c;
}

// The fishing line: exactly 250 long, hung from its top end.
Canvas thread() {
    // A plain pixel canvas with y down, unlike the placed ones. Both strips are centred on x = 3,
    // as 1.8 + 1.2 and 2.6 + 0.4, and fill the full height, so nothing shortens the line at either
    // end.
    Canvas c(6, 250);
    cairo_t* cr = c.cr();
    cairo_rectangle(cr, 1.8, 0, 2.4, 250);
    set(cr, hex(0x30384f, 0.85));
    cairo_fill(cr);
    cairo_rectangle(cr, 2.6, 0, 0.8, 250);
    set(cr, hex(0xf4f8ff, 0.9));
    cairo_fill(cr);
    return c;
}

Canvas hook() {
    Canvas c(24, 36);
    cairo_t* cr = c.cr();
    auto shape = [&] {
        cairo_new_path(cr);
        cairo_move_to(cr, 14, 8);
        cairo_line_to(cr, 14, 25);
        // y is down on this canvas, so 0 to kPi goes through the bottom. The arc joins the shank
        // at 9.5 + 4.5 = 14 to the point side at 9.5 - 4.5 = 5.
        cairo_arc(cr, 9.5, 25, 4.5, 0, kPi);
        cairo_line_to(cr, 5, 18);
    };
    shape();
    set(cr, hex(0x2b3350));
    cairo_set_line_width(cr, 4.6);
    cairo_stroke(cr);
    // barb
    cairo_new_path(cr);
    cairo_move_to(cr, 5, 16);
    cairo_line_to(cr, 8.6, 21.5);
    cairo_line_to(cr, 5, 21);
    cairo_close_path(cr);
    set(cr, hex(0xd8e0ee));
    fill_outline(cr, hex(0x2b3350), 1.4);
    shape();
    set(cr, hex(0xd8e0ee));
    cairo_set_line_width(cr, 2.4);
    cairo_stroke(cr);
    // eye
    cairo_arc(cr, 14, 5, 3.4, 0, kTau);
    set(cr, hex(0x2b3350));
    cairo_set_line_width(cr, 3.6);
    cairo_stroke(cr);
    cairo_arc(cr, 14, 5, 3.4, 0, kTau);
    set(cr, hex(0xd8e0ee));
    cairo_set_line_width(cr, 1.6);
    cairo_stroke(cr);
    cairo_move_to(cr, 13.2, 10);
    cairo_line_to(cr, 13.2, 23);
    set(cr, hex(0xffffff, 0.9));
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
    return c;
}

}  // namespace

// Appends pairs of name and drawing function and draws nothing itself; a canvas is made only when
// an entry's function is called. mouth takes an argument, so lambdas wrap it and fix the variant.
void add_boat(Assets& out) {
    out.push_back({"ch_Boat-Back.png", boat_back});
    out.push_back({"ch_Character.png", angler});
    out.push_back({"CH_Face_Eye-White-Part.png", eye_white});
    out.push_back({"CH_Face_Face.png", face});
    out.push_back({"CH_Face_Eye-Lance.png", eye_lance});
    out.push_back({"CH_Face_Cap.png", cap});
    out.push_back({"CH_Face_Nose.png", nose});
    out.push_back({"CH_Face_Normal-Mouth.png", [] { return mouth(Mouth::Normal); }});
    out.push_back({"CH_Face_Smiling-Mouth.png", [] { return mouth(Mouth::Smile); }});
    out.push_back({"CH_Face_Shock-Mouth.png", [] { return mouth(Mouth::Shock); }});
    out.push_back({"ch_Bucket-Back.png", bucket_back});
    out.push_back({"ch_Water-inh-Bucket.png", bucket_water});
    out.push_back({"ch_Bucket-Top.png", bucket_top});
    out.push_back({"ch_Boat-Up.png", boat_front});
    out.push_back({"ch_Thread.png", thread});
    out.push_back({"FishingHook.png", hook});
}

}  // namespace art
