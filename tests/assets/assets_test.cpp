// The committed assets: every file the game loads by name decodes, the
// generators reproduce them byte for byte, and the sizes the scenes rely on
// hold.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The directory comes from a macro set by the build, so the tests do not depend on the working
// directory.
const fs::path kAssets = QM_ASSETS_SOURCE_DIR;

// Formats with one or two placeholders share this helper: printf ignores surplus arguments, so b
// may be passed even when fmt uses just a.
std::string num(const char* fmt, int a, int b = 0) {
    char buf[128];
    std::snprintf(buf, sizeof buf, fmt, a, b);
    return buf;
}

// Both the decoding test and the generator comparison walk this list, so a picture added here must
// decode, be generated and match its committed file.
std::vector<std::string> picture_names() {
    std::vector<std::string> n = {"PA_Sky.png",
                                  "PA_WaterWaveBacksidetheboat.png",
                                  "PA_Water.png",
                                  "PA_WaterWaveupsidetheboat.png",
                                  "Water-Upper-LayerTransparent.png",
                                  "ch_Boat-Back.png",
                                  "ch_Character.png",
                                  "CH_Face_Eye-White-Part.png",
                                  "CH_Face_Face.png",
                                  "CH_Face_Eye-Lance.png",
                                  "CH_Face_Cap.png",
                                  "CH_Face_Nose.png",
                                  "CH_Face_Normal-Mouth.png",
                                  "CH_Face_Smiling-Mouth.png",
                                  "CH_Face_Shock-Mouth.png",
                                  "ch_Bucket-Back.png",
                                  "ch_Water-inh-Bucket.png",
                                  "ch_Bucket-Top.png",
                                  "ch_Boat-Up.png",
                                  "ch_Thread.png",
                                  "FishingHook.png",
                                  "Bubble_Effect.png",
                                  "PA_TimerBtn.png",
                                  "PA_AnyFishBtn.png",
                                  "PA_FishCount.png",
                                  "MS_Play-btn_0000_Btn-Bubble.png",
                                  "MS_Play-btn_0016_Btn-Back.png",
                                  "MS_Play-btn_0008_Play-.png",
                                  "MS_Title.png",
                                  "MS_Sound on.png",
                                  "MS_Sound off.png",
                                  "MS_Share.png",
                                  "LSLevelBtn.png",
                                  "VideoAdsButton.png",
                                  "LSEasy.png",
                                  "LSHard.png",
                                  "LShome.png",
                                  "LSNext.png",
                                  "LSSelectLevel.png",
                                  "LS_BlackTransparent.png",
                                  "PA_Level Completed.png",
                                  "PA_Level Failed.png",
                                  "ExitBackground.png",
                                  "AreYouSureYes.png",
                                  "AreYouSureNo.png",
                                  "Splash.png",
                                  "BrindlecoveLoadingScreen.png"};
    for (int f = 1; f <= 24; ++f) n.push_back(num("PA_WaterPlantEffect_%d.png", f));
    for (int f = 1; f <= 8; ++f) n.push_back(num("PA_WaterSplash_%d.png", f));
    for (int f = 1; f <= 6; ++f) {
        n.push_back(num("MS_BackSideWaterAni_%d.png", f));
        n.push_back(num("MS_UperSideWaterAni_%d.png", f));
    }
    // Kinds 1 to 10 have twelve swim frames. Kinds 11 and 12 have none and appear just in the next
    // loop, which adds picture 13 for all twelve kinds.
    for (int k = 1; k <= 10; ++k)
        for (int f = 1; f <= 12; ++f) n.push_back(num("PA_Fish_%d_%d.png", k, f));
    for (int k = 1; k <= 12; ++k) n.push_back(num("PA_Fish_%d_13.png", k));
    return n;
}

// The sound test's table of length limits must have as many entries as this list.
const std::vector<std::string> kSounds = {
    "BgMusicRipplecord.mp3",    "BgMusic.mp3",      "Fish_Rope.mp3", "Fish_Pick.mp3",
    "FishPickSuccessfully.mp3", "Button_Click.mp3", "TapButton.mp3"};
const char* kFont = "LuckiestGuy.ttf";

// Pictures as RGBA bytes.
struct Image {
    // Both sizes stay 0 and px stays empty when loading fails.
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    // Rows are stored top to bottom without padding, four bytes a pixel, so at(2, 1) in a picture
    // 10 wide starts at byte 48. Index 3 of the result is alpha. There is no bounds check, so x
    // and y must lie inside the picture.
    const uint8_t* at(int x, int y) const { return &px[(size_t(y) * w + x) * 4]; }
};

Image load(const std::string& name) {
    Image img;
    SDL_Surface* s = IMG_Load((kAssets / name).c_str());
    if (!s) return img;
    // RGBA32 fixes the byte order as red, green, blue, alpha whatever the machine's endianness, so
    // the pixel tests can index channels directly.
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    if (!c) return img;
    img.w = c->w;
    img.h = c->h;
    img.px.resize(size_t(c->w) * c->h * 4);
    // Copied row by row because a surface's pitch may be larger than its width times four.
    for (int y = 0; y < c->h; ++y)
        std::copy_n(static_cast<uint8_t*>(c->pixels) + y * c->pitch, c->w * 4,
                    img.px.data() + size_t(y) * c->w * 4);
    SDL_FreeSurface(c);
    return img;
}

class SdlEnvironment : public testing::Environment {
public:
    void SetUp() override {
        // Must be set before SDL_Init, which picks the audio driver; the dummy one lets the tests
        // run on machines without a sound card.
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
        IMG_Init(IMG_INIT_PNG);
        ASSERT_EQ(TTF_Init(), 0);
        Mix_Init(MIX_INIT_MP3);
        // Signed 16-bit mono is what decode() counts on when it reads the mixer's buffers as
        // int16_t.
        ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16SYS, 1, 1024), 0) << Mix_GetError();
    }
    void TearDown() override {
        Mix_CloseAudio();
        Mix_Quit();
        TTF_Quit();
        IMG_Quit();
        SDL_Quit();
    }
};
// Registered during static initialisation, before the tests run. GoogleTest takes ownership of the
// environment and deletes it, so nothing here frees it.
[[maybe_unused]] testing::Environment* const kEnv = testing::AddGlobalTestEnvironment(new SdlEnvironment);

TEST(AssetFiles, EveryPictureTheGameLoadsDecodes) {
    for (const auto& n : picture_names()) {
        Image img = load(n);
        EXPECT_GT(img.w, 0) << n << ": " << IMG_GetError();
        EXPECT_GT(img.h, 0) << n;
    }
}

// Decoded sound as mono 16-bit at the mixer's rate.
struct Decoded {
    double seconds = 0;
    int peak = 0;
    // Samples at full scale, 32767 or more in magnitude.
    long clipped = 0;
};

// Mix_LoadWAV converts the file to the format the mixer was opened with, so the length follows
// from the mixer's rate rather than the file's own. At 44100 Hz mono, 44100 bytes are 22050
// samples, or 0.5 s. A file that fails to load gives 0 seconds, which falls below every minimum in
// the sound test.
Decoded decode(const std::string& name) {
    Decoded d;
    Mix_Chunk* c = Mix_LoadWAV((kAssets / name).c_str());
    if (!c) return d;
    int freq = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&freq, &format, &channels);
    const auto* s = reinterpret_cast<const int16_t*>(c->abuf);
    size_t n = c->alen / 2;
    d.seconds = double(n) / channels / freq;
    for (size_t i = 0; i < n; ++i) {
        // Widened to int first, since the magnitude of -32768 does not fit in 16 bits.
        int v = std::abs(int(s[i]));
        d.peak = std::max(d.peak, v);
        if (v >= 32767) ++d.clipped;
    }
    Mix_FreeChunk(c);
    return d;
}

TEST(AssetFiles, SoundsDecodeAtTheirLengthsWithoutClipping) {
    int freq = 0, channels = 0;
    Uint16 format = 0;
    ASSERT_TRUE(Mix_QuerySpec(&freq, &format, &channels));
    // decode() reinterprets the buffer as 16-bit samples, so any other device format would make
    // its figures meaningless.
    ASSERT_EQ(format, AUDIO_S16SYS);
    struct Case {
        const char* name;
        double min_s, max_s;
    };
    const Case cases[] = {{"BgMusicRipplecord.mp3", 15, 30.5},    {"BgMusic.mp3", 15, 30.5},
                          {"Fish_Rope.mp3", 0.35, 0.8},           {"Fish_Pick.mp3", 0.2, 1.5},
                          {"FishPickSuccessfully.mp3", 0.3, 2.0}, {"Button_Click.mp3", 0.02, 0.35},
                          {"TapButton.mp3", 0.02, 0.35}};
    // Catches a sound added to kSounds without limits here.
    ASSERT_EQ(std::size(cases), kSounds.size());
    for (const auto& c : cases) {
        Decoded d = decode(c.name);
        EXPECT_GE(d.seconds, c.min_s) << c.name << ": " << Mix_GetError();
        EXPECT_LE(d.seconds, c.max_s) << c.name;
        EXPECT_GT(d.peak, 16000) << c.name << " is too quiet";
        EXPECT_EQ(d.clipped, 0) << c.name << " clips";
    }
    // The two tunes are also opened as music, a separate loading path in SDL_mixer that the chunk
    // test above does not cover.
    for (const auto& n : {"BgMusicRipplecord.mp3", "BgMusic.mp3"}) {
        Mix_Music* m = Mix_LoadMUS((kAssets / n).c_str());
        EXPECT_NE(m, nullptr) << n << ": " << Mix_GetError();
        if (m) Mix_FreeMusic(m);
    }
}

TEST(AssetFiles, FontHasTheLabelGlyphsAtTheLabelSizes) {
    for (int size : {33, 60, 80, 100}) {
        TTF_Font* f = TTF_OpenFont((kAssets / kFont).c_str(), size);
        ASSERT_NE(f, nullptr) << TTF_GetError();
        for (char ch : std::string("0123456789/+-")) EXPECT_TRUE(TTF_GlyphIsProvided32(f, Uint32(ch))) << ch;
        SDL_Color yellow{255, 255, 0, 255};
        SDL_Surface* s = TTF_RenderUTF8_Blended(f, "0/170", yellow);
        ASSERT_NE(s, nullptr);
        // Five characters must come out wider than the point size, which rules out an empty or
        // collapsed rendering.
        EXPECT_GT(s->w, size);
        SDL_FreeSurface(s);
        TTF_CloseFont(f);
    }
    EXPECT_TRUE(fs::exists(kAssets / "LICENSE-font.txt"));
}

// Layout

TEST(AssetLayout, FrontWaveCoversTheSqueezedScreenAndTiles) {
    Image w = load("PA_WaterWaveupsidetheboat.png");
    // The menus' conveyor needs one strip to reach from x -1024 to 1152.
    ASSERT_GE(w.w, 2176);
    EXPECT_GE(w.h, 60);
    EXPECT_LE(w.h, 100);
    int opaque = 0;
    for (int y = 0; y < w.h; ++y) {
        // The first and last columns must agree in all four channels, so that strips laid edge to
        // edge show no seam.
        EXPECT_TRUE(std::equal(w.at(0, y), w.at(0, y) + 4, w.at(w.w - 1, y))) << "row " << y;
        // Two fully clear columns would match as well, so the solid pixels of the edge are counted
        // to show that there is a wave to join.
        opaque += w.at(0, y)[3] > 128;
    }
    EXPECT_GT(opaque, 0) << "the strip's edge column is empty";
}

TEST(AssetLayout, LineIsExactly250Long) {
    Image t = load("ch_Thread.png");
    EXPECT_EQ(t.h, 250);
    EXPECT_LE(t.w, 8);
    // drawn the whole length, or a stretched cast shows a gap
    for (int y : {0, 125, 249}) EXPECT_GT(t.at(t.w / 2, y)[3], 100) << y;
}

// Pictures that are drawn over each other or swapped in place share a canvas.
TEST(AssetLayout, LayersAndFramesShareTheirCanvas) {
    // Compares each picture's canvas with that of the first name, so the list must not be empty.
    auto same = [](const std::vector<std::string>& names) {
        Image first = load(names[0]);
        for (const auto& n : names) {
            Image i = load(n);
            EXPECT_EQ(i.w, first.w) << n << " vs " << names[0];
            EXPECT_EQ(i.h, first.h) << n << " vs " << names[0];
        }
    };
    same({"CH_Face_Eye-White-Part.png", "CH_Face_Face.png", "CH_Face_Eye-Lance.png", "CH_Face_Cap.png",
          "CH_Face_Nose.png", "CH_Face_Normal-Mouth.png", "CH_Face_Smiling-Mouth.png",
          "CH_Face_Shock-Mouth.png"});
    std::vector<std::string> bubble = {"MS_Play-btn_0000_Btn-Bubble.png", "MS_Play-btn_0016_Btn-Back.png",
                                       "MS_Play-btn_0008_Play-.png"};
    for (int f = 1; f <= 6; ++f) {
        bubble.push_back(num("MS_BackSideWaterAni_%d.png", f));
        bubble.push_back(num("MS_UperSideWaterAni_%d.png", f));
    }
    same(bubble);
    for (int k = 1; k <= 10; ++k) {
        std::vector<std::string> frames;
        // Frame 13 is included because it has to match the canvas of the twelve swim frames of its
        // kind.
        for (int f = 1; f <= 13; ++f) frames.push_back(num("PA_Fish_%d_%d.png", k, f));
        same(frames);
    }
    std::vector<std::string> plants, splash;
    for (int f = 1; f <= 24; ++f) plants.push_back(num("PA_WaterPlantEffect_%d.png", f));
    for (int f = 1; f <= 8; ++f) splash.push_back(num("PA_WaterSplash_%d.png", f));
    same(plants);
    same(splash);
}

TEST(AssetLayout, SizesFitTheScenes) {
    // Limits are inclusive at both ends; an equal minimum and maximum demands an exact size.
    struct Range {
        const char* name;
        int min_w, max_w, min_h, max_h;
    };
    // The scenes squeeze their layer to 80 % width about the centre, so what
    // must reach both screen edges is 1280 wide (the back wave more, as the
    // menus centre it at x 405).
    const Range ranges[] = {
        {"PA_Sky.png", 1280, 1280, 281, 300},
        {"PA_Water.png", 1280, 1280, 487, 500},
        {"PA_WaterWaveBacksidetheboat.png", 1494, 1600, 20, 80},
        {"PA_WaterPlantEffect_1.png", 1280, 1280, 100, 220},
        {"Water-Upper-LayerTransparent.png", 1280, 1280, 400, 500},
        {"LS_BlackTransparent.png", 1280, 1280, 768, 768},
        {"BrindlecoveLoadingScreen.png", 1280, 1280, 768, 768},
        {"Splash.png", 1024, 1024, 768, 768},    // scaled to the window, not squeezed
        {"LSLevelBtn.png", 150, 200, 150, 200},  // three across, 298 apart
        {"MS_Sound on.png", 90, 140, 90, 140},
        {"MS_Share.png", 90, 140, 90, 140},
        {"MS_Play-btn_0000_Btn-Bubble.png", 220, 260, 220, 260},
        {"PA_AnyFishBtn.png", 230, 290, 90, 130},
        {"MS_Title.png", 600, 760, 120, 300},
        {"AreYouSureYes.png", 150, 210, 60, 100},
        {"AreYouSureNo.png", 150, 210, 60, 100},
    };
    for (const auto& r : ranges) {
        Image i = load(r.name);
        EXPECT_GE(i.w, r.min_w) << r.name;
        EXPECT_LE(i.w, r.max_w) << r.name;
        EXPECT_GE(i.h, r.min_h) << r.name;
        EXPECT_LE(i.h, r.max_h) << r.name;
    }
    // creatures at their own size: fish, whales, junk
    for (int k = 1; k <= 12; ++k) {
        Image i = load(num("PA_Fish_%d_13.png", k));
        // Widths allowed are 80 to 150 for kinds 1 to 8, 250 to 350 for 9 and 10, and 60 to 110
        // for 11 and 12.
        int lo = k <= 8 ? 80 : k <= 10 ? 250 : 60, hi = k <= 8 ? 150 : k <= 10 ? 350 : 110;
        EXPECT_GE(i.w, lo) << "kind " << k;
        EXPECT_LE(i.w, hi) << "kind " << k;
    }
}

// The splash is stretched a quarter sideways on the 5:3 screen, so it is
// drawn pressed to 80 %: its half-sun is 0.8 times as wide as a half-disc.
TEST(AssetLayout, SplashIsDrawnForTheStretch) {
    Image s = load("Splash.png");
    ASSERT_EQ(s.w, 1024);
    const int cx = s.w / 2;
    // Top of the sun: where the middle column, below the lettering, leaves
    // the sky of its row (the left edge is open sky above the headlands).
    int top = 340;
    while (top < 389 && std::abs(s.at(cx, top)[1] - s.at(100, top)[1]) < 30) ++top;
    // From the sun's top, the scan goes down the middle column until blue reaches 180, which is
    // taken as the first row of water. The difference between the two rows is the height of the
    // half-sun.
    int sea = top;
    while (sea < s.h && s.at(cx, sea)[2] < 180) ++sea;
    // The search for the top gives up at row 389, so reaching it means no sun was found and the
    // ratio below would be meaningless.
    ASSERT_LT(top, 389) << "no sun over the sea";
    int chord = 0;
    for (int x = 0; x < s.w; ++x) {
        // Measured three rows above the water to stay clear of the blended edge, counting pixels
        // with strong red and little blue.
        const uint8_t* p = s.at(x, sea - 3);
        chord += p[0] > 240 && p[2] < 80;
    }
    // A true half-disc is twice as wide as it is high, giving 1.0. With a height of 100, a chord
    // of 160 gives exactly 0.8, and the tolerance allows about 154 to 166.
    EXPECT_NEAR(chord / (2.0 * (sea - top)), 0.8, 0.03) << chord << " wide, " << sea - top << " high";
}

TEST(AssetLayout, SeeThroughPicturesAreSeeThrough) {
    Image sheet = load("LS_BlackTransparent.png");
    ASSERT_GT(sheet.w, 0);
    const uint8_t* p = sheet.at(sheet.w / 2, sheet.h / 2);
    // A zero sum of red, green and blue means pure black; the alpha check that follows sets how
    // strongly the sheet darkens what lies under it.
    EXPECT_EQ(p[0] + p[1] + p[2], 0);
    EXPECT_NEAR(p[3], 150, 3);
    Image bubble = load("MS_Play-btn_0000_Btn-Bubble.png");
    ASSERT_GT(bubble.w, 0);
    EXPECT_LT(bubble.at(bubble.w / 2, bubble.h / 2)[3], 60) << "the play bubble hides what is inside it";
    Image overlay = load("Water-Upper-LayerTransparent.png");
    long sum = 0;
    // Starting at byte 3 and stepping by 4 visits just the alpha values. Their average must stay
    // below 64 of 255, roughly a quarter opaque.
    for (size_t i = 3; i < overlay.px.size(); i += 4) sum += overlay.px[i];
    EXPECT_LT(sum / (long(overlay.w) * overlay.h), 64) << "the overlay should be mostly clear";
}

// Generators

std::vector<char> bytes(const fs::path& p) {
    // A file that cannot be opened yields an empty vector, which the generator test reports as not
    // generated.
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The process id in the name keeps test processes running at the same time apart. Callers remove
// the directory themselves.
fs::path scratch(const std::string& what) {
    fs::path p = fs::temp_directory_path() / ("qm_assets_test_" + what + "_" + std::to_string(::getpid()));
    fs::create_directories(p);
    return p;
}

// Keeps a path with spaces as one argument when the command goes through the shell.
std::string quoted(const fs::path& p) {
    std::string q(1, '"');
    q.append(p.string());
    q.push_back('"');
    return q;
}

class Generators : public testing::Test {
protected:
    // Runs once for the suite and fills two directories, a and b, with complete output from both
    // generators. Failure is remembered in ok_ instead of asserted here, so the test can report
    // it.
    static void SetUpTestSuite() {
        root_ = scratch("gen");
        for (const char* d : {"a", "b"}) {
            fs::create_directories(root_ / d);
            std::string art =
                quoted(QM_ARTGEN_EXE) + " --font " + quoted(kAssets / kFont) + " --out " + quoted(root_ / d);
            std::string snd = quoted(QM_SOUNDGEN_EXE) + " --out " + quoted(root_ / d);
            // Once a command has failed, the short-circuit skips the remaining ones. Standard
            // output is discarded, but error messages still reach the test log.
            ok_ = ok_ && std::system((art + " >/dev/null").c_str()) == 0 &&
                  std::system((snd + " >/dev/null").c_str()) == 0;
        }
    }
    static void TearDownTestSuite() { fs::remove_all(root_); }
    static fs::path root_;
    static bool ok_;
};
fs::path Generators::root_;
bool Generators::ok_ = true;

TEST_F(Generators, TwoRunsGiveTheCommittedBytes) {
    ASSERT_TRUE(ok_) << "a generator failed";
    std::vector<std::string> names = picture_names();
    names.insert(names.end(), kSounds.begin(), kSounds.end());
    for (const auto& n : names) {
        // Comparing a with b shows that the generators are deterministic; comparing a with c shows
        // that the committed assets are up to date. The emptiness check comes first because
        // missing files would otherwise compare equal.
        std::vector<char> a = bytes(root_ / "a" / n), b = bytes(root_ / "b" / n), c = bytes(kAssets / n);
        ASSERT_FALSE(a.empty()) << n << " was not generated";
        EXPECT_TRUE(a == b) << n << " differs between two runs";
        EXPECT_TRUE(a == c) << n << " differs from the committed file: run tools/regen-assets.sh";
    }
}

// The tunes loop: the step from the last sample back to the first is no
// bigger than the ordinary steps inside the tune.
TEST(Tunes, JoinEndToStartWithoutAJump) {
    fs::path dir = scratch("wav");
    // The --wav output is used so that the join is measured on plain samples, and --only limits
    // the run to the two tunes.
    std::string cmd = quoted(QM_SOUNDGEN_EXE) + " --out " + quoted(dir) + " --wav " + quoted(dir) +
                      " --only BgMusicRipplecord.mp3 --only BgMusic.mp3 >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    for (const char* n : {"BgMusicRipplecord.wav", "BgMusic.wav"}) {
        SDL_AudioSpec format;
        Uint8* buf = nullptr;
        Uint32 len = 0;
        ASSERT_NE(SDL_LoadWAV((dir / n).c_str(), &format, &buf, &len), nullptr) << n;
        const auto* s = reinterpret_cast<const int16_t*>(buf);
        size_t count = len / 2;
        // 15 times 44100 is 661500 samples, or 15 s of mono sound at that rate. It also guarantees
        // that steps is not empty when it is indexed below.
        ASSERT_GT(count, size_t(15 * 44100)) << n;
        std::vector<int> steps;
        for (size_t i = 1; i < count; ++i) steps.push_back(std::abs(s[i] - s[i - 1]));
        // Puts the 99th-percentile step in place without sorting the whole list: of 1000 steps,
        // the one at index 990. Using the percentile instead of the maximum keeps a few loud jumps
        // inside the tune from loosening the limit.
        std::nth_element(steps.begin(), steps.begin() + steps.size() * 99 / 100, steps.end());
        int typical = steps[steps.size() * 99 / 100];
        // When the tune loops, the last sample is followed by the first, so this difference is the
        // step heard at the join.
        EXPECT_LE(std::abs(s[0] - s[count - 1]), typical) << n;
        SDL_FreeWAV(buf);
    }
    fs::remove_all(dir);
}

}  // namespace
