// What a desktop player meets outside the game's scenes: the version, the
// reset of progress, the stand-in services of a launcher without Java, and
// the frame statistics at a stop signal.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "tests/process.h"

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The version the build is made from, as the top CMakeLists.txt states it.
std::string projectVersion() {
    std::smatch m;
    std::string top = readFile(std::string(QM_SOURCE_DIR) + "/CMakeLists.txt");
    if (!std::regex_search(top, m, std::regex(R"(project\(Quillmoor VERSION ([0-9.]+))"))) return {};
    return m[1];
}

TEST(Version, TheBuildsVersionOnTheCommandLineAndInTheHelp) {
    const std::string version = projectVersion();
    ASSERT_FALSE(version.empty());
    std::string out;
    EXPECT_EQ(qmtest::runGame("--version", &out), 0);
    EXPECT_EQ(out, "quillmoor " + version + "\n");
    EXPECT_EQ(qmtest::runGame("--help", &out), 0);
    EXPECT_EQ(out.rfind("Quillmoor " + version + ": ", 0), 0u) << out.substr(0, 200);
}

struct TempDir {
    std::string path = qmtest::makeTempDir("qm-desk-");
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

// The wave's white crest reaches the left edge of a wide window from the
// first frame of a level: the strip starts at x = 0, and the layer squeezed
// about its centre shows x < 0 there, which used to be bare water under sky.
TEST(PlayWave, TheCrestReachesTheLeftEdgeFromTheStart) {
    TempDir d;
    std::string out;
    std::string args = "--headless --quiet --window 1280x768 --start-level 1 --mode easy --seed 1";
    for (const char* t : {"0.02", "1.0", "1.8"})
        args += std::string(" --shot ") + t + "=" + d.path + "/at" + t + ".png";
    ASSERT_EQ(qmtest::runGame(args, &out), 0) << out;
    for (const char* t : {"0.02", "1.0", "1.8"}) {
        SDL_Surface* loaded = IMG_Load((d.path + "/at" + t + ".png").c_str());
        ASSERT_NE(loaded, nullptr) << IMG_GetError();
        SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        ASSERT_EQ(rgb->w, 1280);
        const auto* px = static_cast<const Uint8*>(rgb->pixels);
        // The crest is the only near-white in the band where sky meets sea;
        // the sky just above bare water stays below 200 in its red.
        std::vector<int> bare;
        for (int x = 0; x < 160; x += 4) {
            bool crest = false;
            for (int y = 220; y < 310 && !crest; ++y) {
                const Uint8* p = px + y * rgb->pitch + x * 4;
                crest = std::min({p[0], p[1], p[2]}) >= 210;
            }
            if (!crest) bare.push_back(x);
        }
        SDL_FreeSurface(rgb);
        EXPECT_TRUE(bare.empty()) << "at " << t << " s no crest in columns from x = " << bare.front() << " ("
                                  << bare.size() << " of 40)";
    }
}

}  // namespace
