// Review sheet for the generated pictures, and mock-ups of the scenes made
// from them, for looking at the whole set at once.
//   qm_sheet --assets DIR --out sheet.png
//   qm_sheet --assets DIR --compose-play play.png
//   qm_sheet --assets DIR --compose-menu menu.png
//   qm_sheet --assets DIR --compose-levels levels.png
//   qm_sheet --assets DIR --compose-exit exit.png
//   qm_sheet --assets DIR --compose-won won.png   (and --compose-lost)
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Renders one PNG per run with cairo, either a mock-up of a scene or a contact sheet of every
// picture in a folder. main stores that folder here before any drawing starts; load and game_font
// read it on first use and keep what they made, so it must not change afterwards. The mock-ups
// paint back to front through sprite and label in a 1024 by 768 space with y up, while the sheet
// works in plain cairo coordinates with y down. Both hand the finished surface to save, whose
// result becomes the exit code.
std::string g_dir;

// A borrowed view of a picture: the cache in load holds the surface for the whole run, so callers
// must not destroy s.
struct Surface {
    cairo_surface_t* s = nullptr;
    int w = 0, h = 0;
};

Surface load(const std::string& name) {
    // Each file is decoded once and shared by name. The folder is not part of the key.
    static std::map<std::string, Surface> cache;
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    Surface r;
    r.s = cairo_image_surface_create_from_png((g_dir + "/" + name).c_str());
    if (cairo_surface_status(r.s) != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "qm_sheet: cannot read %s\n", name.c_str());
        cairo_surface_destroy(r.s);
        // An unreadable file becomes a transparent 32 by 32 picture, so drawing goes on. It is
        // cached too, so the message appears once per name, and its nonzero size keeps the
        // divisions by width and height in fit and sheet valid.
        r.s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 32, 32);
    }
    r.w = cairo_image_surface_get_width(r.s);
    r.h = cairo_image_surface_get_height(r.s);
    cache[name] = r;
    return r;
}

cairo_font_face_t* game_font() {
    // The lambda runs on the first call only. The FreeType library and face stay open because the
    // cairo face goes on using them whenever text is drawn. A font that cannot be opened gives
    // null, which is remembered as well.
    static cairo_font_face_t* f = [] {
        FT_Library lib;
        FT_Face face;
        FT_Init_FreeType(&lib);
        if (FT_New_Face(lib, (g_dir + "/LuckiestGuy.ttf").c_str(), 0, &face))
            return (cairo_font_face_t*)nullptr;
        return cairo_ft_font_face_create_for_ft_face(face, 0);
    }();
    return f;
}

// Draws a sprite the way the scenes place it: design point (x, y) with y up,
// anchor inside the picture, scale and opacity.
void sprite(cairo_t* cr, const std::string& name, double x, double y, double ax = 0.5, double ay = 0.5,
            double sx = 1, double sy = 1, double alpha = 1) {
    Surface s = load(name);
    cairo_save(cr);
    // Cairo's y runs down, so y 487 becomes row 281. Moving to the point before scaling makes the
    // anchor the fixed centre of any stretch or mirroring.
    cairo_translate(cr, x, 768 - y);
    cairo_scale(cr, sx, sy);
    // ay counts from the bottom of the picture, hence 1 - ay: 0 sets the bottom edge on the point,
    // 1 the top edge.
    cairo_set_source_surface(cr, s.s, -ax * s.w, -(1 - ay) * s.h);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}

// A yellow label in the game's font, centred at a design point.
void label(cairo_t* cr, const std::string& text, double size, double x, double y) {
    cairo_font_face_t* f = game_font();
    // Without a font the labels are left out and the rest of the picture is still drawn.
    if (!f) return;
    cairo_save(cr);
    cairo_set_font_face(cr, f);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, text.c_str(), &e);
    cairo_font_extents_t fe;
    // With an ascent of 30 and a descent of 10 the baseline goes 10 below the centre, so the box
    // reaches 20 up and 20 down.
    cairo_font_extents(cr, &fe);
    // centred on the line box, as a text label is
    double lx = x - e.x_advance / 2, ly = 768 - y + (fe.ascent - fe.descent) / 2;
    cairo_move_to(cr, lx, ly);
    cairo_set_source_rgb(cr, 1, 1, 0);
    cairo_show_text(cr, text.c_str());
    cairo_restore(cr);
}

void backdrop(cairo_t* cr, double back_wave_x, double front_wave_y, bool with_sky = true) {
    if (with_sky) sprite(cr, "PA_Sky.png", 512, 487, 0.5, 0);
    // The back wave sits one unit lower when centred at 512, as in every scene but the menu, whose
    // 405 gives 483.
    sprite(cr, "PA_WaterWaveBacksidetheboat.png", back_wave_x, back_wave_x == 512 ? 482 : 483);
    sprite(cr, "PA_Water.png", 512, 0, 0.5, 0);
    sprite(cr, "PA_WaterPlantEffect_1.png", 512, 0, 0.5, 0);
    (void)front_wave_y;
}

void front_waves(cairo_t* cr, double y) {
    // Both copies are placed by their lower left corners. After squeeze the second one starts at
    // 921.6, inside the visible width.
    sprite(cr, "PA_WaterWaveupsidetheboat.png", 0, y, 0, 0);
    sprite(cr, "PA_WaterWaveupsidetheboat.png", 1024, y, 0, 0);
}

void boat_group(cairo_t* cr) {
    // The order matters: the character comes between the two boat pictures, and the bucket's water
    // between the two bucket pictures. Callers draw this after backdrop and before front_waves, so
    // the waves go over it.
    sprite(cr, "ch_Boat-Back.png", 431, 561);
    sprite(cr, "ch_Character.png", 510, 645);
    for (const char* n : {"CH_Face_Eye-White-Part.png", "CH_Face_Face.png", "CH_Face_Eye-Lance.png",
                          "CH_Face_Cap.png", "CH_Face_Nose.png", "CH_Face_Normal-Mouth.png"})
        sprite(cr, n, 431, 705);
    sprite(cr, "ch_Bucket-Back.png", 346, 553);
    sprite(cr, "ch_Water-inh-Bucket.png", 345, 578);
    sprite(cr, "ch_Bucket-Top.png", 348, 547);
    sprite(cr, "ch_Boat-Up.png", 433, 554);
}

// The scenes' layers are drawn at 80 % width about the screen centre, and
// the corner widgets are pushed out by 120 to make up for it.
constexpr double kPush = 120;
// Cairo applies the last transform first, giving 512 + 0.8 * (x - 512). The timer at 75 - 120 =
// -45 lands at 66.4, where 75 alone would land at 162.4. Design x from -128 to 1152 becomes
// visible and y is untouched. It affects only what is drawn after it.
void squeeze(cairo_t* cr) {
    cairo_translate(cr, 512, 0);
    cairo_scale(cr, 0.8, 1);
    cairo_translate(cr, -512, 0);
}

// A new surface in this format starts out black, so areas that no sprite covers stay black.
cairo_surface_t* screen() { return cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1024, 768); }

// Takes over the surface and destroys it whether or not the write works. The value returned is the
// process exit code.
int save(cairo_surface_t* s, const std::string& out) {
    int rc = cairo_surface_write_to_png(s, out.c_str()) == CAIRO_STATUS_SUCCESS ? 0 : 1;
    cairo_surface_destroy(s);
    return rc;
}

int compose_play(const std::string& out) {
    cairo_surface_t* s = screen();
    cairo_t* cr = cairo_create(s);
    squeeze(cr);
    backdrop(cr, 512, 430);
    boat_group(cr);
    front_waves(cr, 430);
    sprite(cr, "PA_Fish_3_1.png", 220, 300);
    sprite(cr, "PA_Fish_7_5.png", 760, 230, 0.5, 0.5, -1, 1);
    sprite(cr, "PA_Fish_9_1.png", 470, 120);
    sprite(cr, "PA_Fish_11_13.png", 880, 380);
    // line at rest and the hook on its end
    sprite(cr, "ch_Thread.png", 625, 758, 0.5, 1, 1, 0.6);
    // The thread hangs by its top edge from y 758 at 0.6 of its height, which puts the hook at 758
    // - 250 * 0.6 = 608. The two 0.6 factors have to change together.
    sprite(cr, "FishingHook.png", 625, 758 - 250 * 0.6, 0.5, 0.5, 0.75, 0.75);
    sprite(cr, "PA_TimerBtn.png", 75 - kPush, 693);
    // A label repeats the push of its button so that both land together after the squeeze.
    label(cr, "99", 60, 75 - kPush, 693 - 6);
    sprite(cr, "PA_AnyFishBtn.png", 874 + kPush, 693);
    label(cr, "0/170", 33, 874 + kPush + 50, 693 - 6);
    sprite(cr, "PA_WaterSplash_4.png", 346, 570, 0.5, 0);
    label(cr, "+15", 100, 800, 560);
    cairo_destroy(cr);
    return save(s, out);
}

void play_bubble(cairo_t* cr, double x, double y, double scale, const std::string& inner) {
    Surface b = load("MS_Play-btn_0000_Btn-Bubble.png");
    (void)b;
    // The inner picture lies between the back and front water, with the bubble over everything.
    // One centre and one scale for all the layers keep them aligned at any size.
    for (const std::string& n :
         {std::string("MS_Play-btn_0016_Btn-Back.png"), std::string("MS_BackSideWaterAni_1.png"), inner,
          std::string("MS_UperSideWaterAni_1.png"), std::string("MS_Play-btn_0000_Btn-Bubble.png")})
        sprite(cr, n, x, y, 0.5, 0.5, scale, scale);
}

int compose_menu(const std::string& out) {
    cairo_surface_t* s = screen();
    cairo_t* cr = cairo_create(s);
    squeeze(cr);
    backdrop(cr, 405, 433);
    front_waves(cr, 433);
    sprite(cr, "Water-Upper-LayerTransparent.png", 512, 0, 0.5, 0);
    sprite(cr, "MS_Title.png", 512, 516);
    play_bubble(cr, 507, 195, 1, "MS_Play-btn_0008_Play-.png");
    sprite(cr, "MS_Sound on.png", 272, 156);
    sprite(cr, "MS_Share.png", 738, 156);
    // the target bubble of the even levels, small, top right
    play_bubble(cr, 954 + kPush, 698, 0.58, "PA_Fish_4_1.png");
    cairo_destroy(cr);
    return save(s, out);
}

int compose_levels(const std::string& out) {
    cairo_surface_t* s = screen();
    cairo_t* cr = cairo_create(s);
    squeeze(cr);
    backdrop(cr, 512, 433);
    front_waves(cr, 433);
    // Cairo wants opacity from 0 to 1, so 150 becomes about 0.59. The .0 matters: integer division
    // would give 0.
    sprite(cr, "LS_BlackTransparent.png", 512, 384, 0.5, 0.5, 1, 1, 150 / 255.0);
    sprite(cr, "LShome.png", 934 + kPush, 678);
    sprite(cr, "LSSelectLevel.png", 512, 773, 0.5, 1);
    sprite(cr, "LSNext.png", 944 + kPush, 334);
    sprite(cr, "LSNext.png", 80 - kPush, 334, 0.5, 0.5, -1, 1, 150 / 255.0);
    const double xs[] = {230, 528, 821}, ys[] = {474, 187};
    int n = 1;
    for (double y : ys)
        for (double x : xs) {
            // Tiles count row by row from the upper row. 1 and 2 are open; 3 to 6 are faded and
            // show the video button instead of a number.
            bool locked = n > 2;
            sprite(cr, "LSLevelBtn.png", x, y, 0.5, 0.5, 1, 1, locked ? 150 / 255.0 : 1);
            // Tile 2 is labelled 24, so the scene shows a two-digit number beside a one-digit one.
            if (locked)
                sprite(cr, "VideoAdsButton.png", x, y);
            else
                label(cr, std::to_string(n == 2 ? 24 : n), 80, x, y);
            ++n;
        }
    sprite(cr, "LSEasy.png", 262, 620, 0.5, 0.5, 0.5, 0.5);
    sprite(cr, "LSHard.png", 762, 620, 0.5, 0.5, 0.5, 0.5);
    cairo_destroy(cr);
    return save(s, out);
}

// Unlike the other scenes this one does not call squeeze, so design x is pixel x and nothing needs
// kPush.
int compose_exit(const std::string& out) {
    cairo_surface_t* s = screen();
    cairo_t* cr = cairo_create(s);
    backdrop(cr, 512, 430);
    boat_group(cr);
    front_waves(cr, 430);
    sprite(cr, "LS_BlackTransparent.png", 512, 384, 0.5, 0.5, 3, 3);
    sprite(cr, "ExitBackground.png", 512, 354);
    sprite(cr, "AreYouSureYes.png", 390, 270);
    sprite(cr, "AreYouSureNo.png", 630, 270);
    cairo_destroy(cr);
    return save(s, out);
}

// Both outcomes share one setting, and won only picks the banner, which goes on last, over the
// dark layer.
int compose_outcome(const std::string& out, bool won) {
    cairo_surface_t* s = screen();
    cairo_t* cr = cairo_create(s);
    squeeze(cr);
    backdrop(cr, 512, 430);
    boat_group(cr);
    front_waves(cr, 430);
    sprite(cr, "LS_BlackTransparent.png", 512, 384);
    sprite(cr, won ? "PA_Level Completed.png" : "PA_Level Failed.png", 512, 384);
    cairo_destroy(cr);
    return save(s, out);
}

// The sheet: every still picture and every animation's first frame in a grid,
// then one strip per animation.
void checker(cairo_t* cr, double x, double y, double w, double h) {
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    // The last row and column of squares can overhang the area, and the clip trims them: a width
    // of 30 takes three columns, 36 wide, cut at 30.
    cairo_clip(cr);
    for (int j = 0; j * 12 < h; ++j)
        for (int i = 0; i * 12 < w; ++i) {
            cairo_rectangle(cr, x + i * 12, y + j * 12, 12, 12);
            double v = ((i + j) % 2) ? 0.78 : 0.9;
            cairo_set_source_rgb(cr, v, v, v);
            cairo_fill(cr);
        }
    cairo_restore(cr);
}

void caption(cairo_t* cr, const std::string& s, double cx, double y, double max_w) {
    cairo_save(cr);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    double size = 12;
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, s.c_str(), &e);
    // Text width grows with font size, so a name 300 wide with 200 allowed drops from size 12 to
    // 8. It is measured again because the centring below needs the new width.
    if (e.width > max_w) {
        cairo_set_font_size(cr, size * max_w / e.width);
        cairo_text_extents(cr, s.c_str(), &e);
    }
    cairo_move_to(cr, cx - e.width / 2 - e.x_bearing, y);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.15);
    cairo_show_text(cr, s.c_str());
    cairo_restore(cr);
}

void fit(cairo_t* cr, const std::string& name, double x, double y, double w, double h) {
    Surface s = load(name);
    // The 1.0 keeps small pictures from being enlarged. A 400 by 170 picture in a 200 by 170 cell
    // gets k = 0.5 and is drawn 200 by 85, centred in the cell.
    double k = std::min({1.0, w / s.w, h / s.h});
    double dw = s.w * k, dh = s.h * k;
    double ox = x + (w - dw) / 2, oy = y + (h - dh) / 2;
    checker(cr, ox, oy, dw, dh);
    cairo_save(cr);
    cairo_translate(cr, ox, oy);
    cairo_scale(cr, k, k);
    cairo_set_source_surface(cr, s.s, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
}

// A numbered frame NAME_<n>.png: the prefix up to and with the last '_',
// and n (one or more digits up to ".png").
struct Frame {
    std::string prefix;
    int number = 0;
};

std::optional<Frame> frameOf(const std::string& name) {
    const std::string ext = ".png";
    if (!name.ends_with(ext)) return std::nullopt;
    std::string stem = name.substr(0, name.size() - ext.size());
    auto cut = stem.rfind('_');
    // PA_Fish_3_1.png splits into PA_Fish_3_ and 1. A name ending in an underscore must be turned
    // away here, since all_of accepts an empty string and stoi would throw on it.
    if (cut == std::string::npos || cut + 1 == stem.size()) return std::nullopt;
    std::string digits = stem.substr(cut + 1);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return Frame{stem.substr(0, cut + 1), std::stoi(digits)};
}

int sheet(const std::string& out) {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(g_dir))
        if (e.path().extension() == ".png") names.push_back(e.path().filename().string());
    // Directory order is unspecified; sorting gives the same files the same layout on every run.
    std::sort(names.begin(), names.end());
    // group numbered frames: NAME_<n>.png with more than one n
    std::map<std::string, std::vector<std::pair<int, std::string>>> groups;
    // All groups are filled before the next loop, which needs their final sizes: a prefix with a
    // single frame counts as a still.
    for (auto& n : names)
        if (auto f = frameOf(n)) groups[f->prefix].push_back({f->number, n});
    std::vector<std::string> tiles;
    std::vector<std::vector<std::string>> strips;
    for (auto& n : names) {
        auto f = frameOf(n);
        if (f && groups[f->prefix].size() > 1) {
            auto& g = groups[f->prefix];
            // Pairs sort by number first, so frame 10 follows 2, which plain name order would
            // reverse. Only the lowest frame adds the tile and the strip, so a group is listed
            // once.
            std::sort(g.begin(), g.end());
            if (g.front().second == n) {
                tiles.push_back(n);
                std::vector<std::string> st;
                for (auto& f : g) st.push_back(f.second);
                strips.push_back(st);
            }
        } else {
            tiles.push_back(n);
        }
    }
    const int W = 2400, cw = 200, ch = 170, pad = 12, cols = W / (cw + pad);
    // cols is 2400 / 212 = 11. Adding cols - 1 rounds up, so 23 tiles take 3 rows.
    int rows = (int(tiles.size()) + cols - 1) / cols;
    const int sh = 110;  // strip frame height
    int strip_h = 0;
    for (auto& st : strips) {
        Surface s0 = load(st[0]);
        // This pass must use the same arithmetic as the drawing loop below, or strips would run
        // past the surface or leave a gap. A first frame of 200 by 100 is capped at 200, plus a
        // gap of 6; 2160 / 206 gives 10 per row, so 25 frames take 3 rows and 3 * 134 + 10 = 412
        // units.
        double fw = std::min(double(sh) * s0.w / s0.h, 200.0) + 6;
        int per_row = std::max(1, int((W - 240) / fw));
        strip_h += int((st.size() + per_row - 1) / per_row) * (sh + 24) + 10;
    }
    int H = 20 + rows * (ch + 28 + pad) + 40 + strip_h;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, W, H);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 0.97, 0.97, 0.99);
    cairo_paint(cr);
    for (size_t i = 0; i < tiles.size(); ++i) {
        double x = pad + (i % cols) * (cw + pad), y = 20 + (i / cols) * (ch + 28 + pad);
        fit(cr, tiles[i], x, y, cw, ch);
        caption(cr, tiles[i], x + cw / 2.0, y + ch + 16, cw);
    }
    double y = 20 + rows * (ch + 28 + pad) + 30;
    for (auto& st : strips) {
        Surface s0 = load(st[0]);
        double fw = std::min(double(sh) * s0.w / s0.h, 200.0);
        int per_row = std::max(1, int((W - 240) / (fw + 6)));
        // Every name in a strip has already parsed, so frameOf has a value here. The text is
        // centred at 110 and at most 220 wide, which keeps it left of the frames at 240.
        caption(cr, frameOf(st[0])->prefix + "%d (" + std::to_string(st.size()) + ")", 110, y + sh / 2.0,
                220);
        for (size_t i = 0; i < st.size(); ++i) {
            double x = 240 + (i % per_row) * (fw + 6), yy = y + (i / per_row) * (sh + 24);
            fit(cr, st[i], x, yy, fw, sh);
            // The number is the position in the strip, not the one in the file name; they differ
            // when numbering starts at 0 or has gaps.
            caption(cr, std::to_string(i + 1), x + fw / 2, yy + sh + 14, fw);
        }
        y += int((st.size() + per_row - 1) / per_row) * (sh + 24) + 10;
    }
    cairo_destroy(cr);
    return save(s, out);
}

}  // namespace

int main(int argc, char** argv) {
    std::string mode, out;
    // Options are read in pairs, so a last argument without a value is ignored. Any option other
    // than --assets is taken as the mode, the last one wins, and unknown ones are rejected only at
    // the end.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--assets")
            g_dir = argv[i + 1];
        else {
            mode = a;
            out = argv[i + 1];
        }
    }
    if (g_dir.empty() || out.empty()) {
        std::fprintf(
            stderr,
            "usage: %s --assets DIR (--out SHEET.png | --compose-play|--compose-menu|--compose-levels|"
            "--compose-exit|--compose-won|--compose-lost OUT.png)\n",
            argv[0]);
        return 2;
    }
    if (mode == "--out") return sheet(out);
    if (mode == "--compose-play") return compose_play(out);
    if (mode == "--compose-menu") return compose_menu(out);
    if (mode == "--compose-levels") return compose_levels(out);
    if (mode == "--compose-exit") return compose_exit(out);
    if (mode == "--compose-won") return compose_outcome(out, true);
    if (mode == "--compose-lost") return compose_outcome(out, false);
    std::fprintf(stderr, "qm_sheet: unknown mode %s\n", mode.c_str());
    return 2;
}
