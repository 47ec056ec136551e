// Asset files that are not what their names say: other formats under a
// .png name, pictures claiming huge sizes, cut-off files, a font or a
// sound that isn't one. Each gives the placeholder (or silence) with one
// warning naming the file and why, and never reaches a decoder that could
// crash or take gigabytes on it.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/codec.h"
#include "engine/log.h"
#include "tests/asset_cases.h"
#include "tests/engine_fixture.h"
#include "tests/png_bytes.h"

namespace {

namespace fs = std::filesystem;

using qmtest::be32;
using qmtest::chunk;

// A PNG whose header claims w x h (8-bit RGBA) and whose data is a few
// bytes of nothing: enough for a reader to size its pixels by the claim.
std::string claimedPng(std::uint32_t w, std::uint32_t h) {
    return std::string("\x89PNG\r\n\x1a\n", 8) +
           chunk("IHDR", be32(w) + be32(h) + std::string("\x08\x06\0\0\0", 5)) +
           chunk("IDAT", std::string("\x78\x9c\x03\0\0\0\0\x01", 8)) + chunk("IEND", "");
}

// A whole PNG of 16 x 16 whose compressed pixels are nonsense, every
// chunk's checksum right.
std::string badDataPng() {
    return std::string("\x89PNG\r\n\x1a\n", 8) +
           chunk("IHDR", be32(16) + be32(16) + std::string("\x08\x06\0\0\0", 5)) +
           chunk("IDAT", std::string("\x78\x9c\xff\xff\xff\xff\xff\xff\x00\x11\x22\x33", 12)) +
           chunk("IEND", "");
}

// A real PNG of a noisy picture, written by the platform.
std::string realPng(const std::string& dir, int w, int h) {
    eng::Image img;
    img.width = w;
    img.height = h;
    img.rgba.resize(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i < img.rgba.size(); ++i)
        img.rgba[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
    const std::string path = dir + "/real.png";
    EXPECT_TRUE(img.savePng(path, true));
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The process's peak memory as the platform measures it (its frame stats').
long peakKiB() { return static_cast<long>(eng::engine().platform()->processStats().peakMemoryBytes / 1024); }

struct Hostile {
    const char* name;
    std::string (*bytes)(const std::string& dir);
    const char* why;  // a part of the warning
};

const Hostile kPictures[] = {
    {"xpm",
     [](const std::string&) {
         return std::string(
             "/* XPM */\nstatic char *x[] = {\n\"99999 99999 2 1\",\n\"a c #000\",\n\"b c #fff\"};\n");
     },
     "not a PNG file"},
    {"gif_claiming_25452x29555",
     [](const std::string&) {
         // 25452 x 29555, little-endian, then a few bytes of a frame.
         return std::string("GIF89a\x6c\x63\x73\x73\xf0\0\0", 13) + std::string(36, '\0');
     },
     "not a PNG file"},
    {"svg",
     [](const std::string&) {
         return std::string(
             "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"30000\" height=\"30000\">"
             "<rect width=\"30000\" height=\"30000\"/></svg>");
     },
     "not a PNG file"},
    {"png_20000x20000", [](const std::string&) { return claimedPng(20000, 20000); }, "20000x20000 is over"},
    {"png_one_side_too_long", [](const std::string&) { return claimedPng(4097, 16); }, "4097x16 is over"},
    {"png_of_no_pixels", [](const std::string&) { return claimedPng(0, 64); }, "a PNG of no pixels"},
    {"png_signature_only", [](const std::string&) { return std::string("\x89PNG\r\n\x1a\n", 8); },
     "a PNG without its header"},
    {"png_truncated",
     [](const std::string& dir) {
         std::string png = realPng(dir, 64, 64);
         return png.substr(0, png.size() / 2);
     },
     "a cut-off PNG"},
    {"png_damaged",
     [](const std::string& dir) {
         std::string png = realPng(dir, 64, 64);
         png[png.size() / 2] ^= 0x5A;  // inside the pixels' chunk
         return png;
     },
     "a damaged PNG"},
    {"empty", [](const std::string&) { return std::string(); }, "empty file"},
    // Every check passes, the pixels don't inflate: the reader's own error.
    {"png_bad_data_good_crcs", [](const std::string&) { return badDataPng(); }, "a broken PNG"},
};

class HostilePicture : public EngineTest, public ::testing::WithParamInterface<Hostile> {};

TEST_P(HostilePicture, IsAPlaceholderWithOneWarning) {
    const Hostile& c = GetParam();
    const std::string dir = dataDir_ + "/assets";
    fs::create_directories(dir);
    const std::string file = std::string(c.name) + ".png";
    {
        std::ofstream out(dir + "/" + file, std::ios::binary);
        out << c.bytes(dir);
    }
    auto& textures = eng::engine().textures();
    eng::engine().setAssetRoot(dir);
    eng::log().clear();
    const long before = peakKiB();

    // Both readers: a plain picture, and the pixels an animation frame packs.
    eng::Image image;
    std::string why;
    EXPECT_FALSE(eng::loadPicture(file, image, why));
    EXPECT_FALSE(image.valid());
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
    auto tex = textures.get(file);
    ASSERT_NE(tex, nullptr);
    EXPECT_TRUE(tex->placeholder());
    int warnings = 0;
    for (const auto& line : eng::log().lines())
        if (line.text.find(file) != std::string::npos) {
            ++warnings;
            EXPECT_NE(line.text.find("showing a placeholder"), std::string::npos) << line.text;
            EXPECT_NE(line.text.find(std::string("(") + c.why), std::string::npos) << line.text;
        }
    EXPECT_EQ(warnings, 1);
    // Nothing was decoded at the size claimed.
    EXPECT_LT(peakKiB() - before, 64 * 1024);
}

INSTANTIATE_TEST_SUITE_P(Files, HostilePicture, ::testing::ValuesIn(kPictures),
                         [](const auto& info) { return std::string(info.param.name); });

// The PNG reader's own complaint about such a file reaches the log, never
// standard error, which --quiet keeps silent.
TEST_F(EngineTest, ThePictureReadersOwnLinesGoToTheLog) {
    const std::string dir = dataDir_ + "/assets";
    fs::create_directories(dir);
    std::ofstream(dir + "/bad.png", std::ios::binary) << badDataPng();
    eng::engine().setAssetRoot(dir);
    eng::log().clear();
    std::fflush(stderr);
    const int saved = ::dup(2);
    std::FILE* err = std::tmpfile();
    ASSERT_TRUE(err && saved >= 0 && ::dup2(::fileno(err), 2) >= 0);
    eng::Image image;
    std::string why;
    EXPECT_FALSE(eng::loadPicture("bad.png", image, why));
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::rewind(err);
    char said[256] = "";
    EXPECT_EQ(std::fgets(said, sizeof said, err), nullptr) << said;
    std::fclose(err);
#ifndef _WIN32
    // (Windows' SDL_image reads PNGs with its stb backend, which says nothing of its own.)
    bool logged = false;
    for (const auto& line : eng::log().lines()) logged = logged || line.text.rfind("libpng", 0) == 0;
    EXPECT_TRUE(logged);
#endif
}

using HostileFont = EngineTest;

TEST_F(HostileFont, AFontThatIsNotTrueTypeLeavesLabelsBlankWithOneWarning) {
    const std::string dir = dataDir_ + "/assets";
    fs::create_directories(dir);
    // A real PNG and a Type 1 font's opening under a .ttf name.
    std::ofstream(dir + "/picture.ttf", std::ios::binary) << realPng(dir, 8, 8);
    std::ofstream(dir + "/type1.ttf", std::ios::binary) << "%!PS-AdobeFont-1.0: Junk 001.000\n";
    auto& textures = eng::engine().textures();
    eng::engine().setAssetRoot(dir);
    for (const char* font : {"picture.ttf", "type1.ttf"}) {
        SCOPED_TRACE(font);
        eng::log().clear();
        // Said once, whatever the sizes asked for.
        EXPECT_EQ(textures.text(font, 24, "12"), nullptr);
        EXPECT_EQ(textures.text(font, 24, "34"), nullptr);
        EXPECT_EQ(textures.text(font, 40, "56"), nullptr);
        auto lines = eng::log().lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].text.find(std::string("\"") + font + "\" (not a TrueType font)"),
                  std::string::npos)
            << lines[0].text;
    }
}

// What the mixer is handed: an MP3 by its first bytes, nothing else.
TEST(SoundFormat, OnlyMp3BytesPass) {
    const struct {
        std::string bytes;
        bool mp3;
    } cases[] = {
        {std::string("ID3\x04\0\0\0\0\x01\x10", 10) + std::string(16, '\0'), true},
        {std::string("\xff\xfb\x90\xc4", 4) + std::string(16, '\0'), true},  // MPEG-1 layer III, 128 kbit/s
        {std::string("ID3\x04\0\0\x80\0\0\0", 10), false},                   // a size byte over 7 bits
        {std::string("ID3", 3), false},
        {std::string("\xff\xfb\xf0\xc4", 4), false},  // the bad bit rate
        {std::string("\xff\xf9\x90\xc4", 4), false},  // the reserved layer
        {"RIFF\x24\0\0\0WAVEfmt ", false},
        {"OggS\0\x02\0\0\0\0\0\0\0\0", false},
        {"fLaC\0\0\0\x22", false},
        {"", false},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_EQ(eng::isMp3(c.bytes, why), c.mp3) << ::testing::PrintToString(c.bytes);
        if (!c.mp3) {
            EXPECT_EQ(why, "not an MP3 file");
        }
    }
}

// The asset rules on the SDL platform: its asset folder on the real disk.
TEST_F(EngineTest, AssetsAreRegularFilesByNameBelowTheAssetFolder) {
    qmtest::checkAssetRules(dataDir_ + "/assets/", [](const std::string& path) {
#ifdef _WIN32
        (void)path;
        return false;
#else
        return mkfifo(path.c_str(), 0644) == 0;
#endif
    });
}

}  // namespace
