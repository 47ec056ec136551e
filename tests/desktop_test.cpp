// What a desktop player meets outside the game's scenes: the version, the
// reset of progress, the stand-in services of a launcher without Java, and
// the frame statistics at a stop signal.
#include <gtest/gtest.h>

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

}  // namespace
