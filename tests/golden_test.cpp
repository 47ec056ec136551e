// A long run replays exactly: the same seed and script end in the same
// state, byte for byte, every time.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Each run starts from a fresh install in the same folder (paths show in
// the dump, in the Java calls of a share).
std::string runAndDump(const std::string& dir, const std::string& args) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::string dump = dir + "/end.json";
    std::string cmd = std::string(QM_EXE) + " --headless --quiet --data-dir " + dir + "/data " + args +
                      " --dump 300=" + dump + " > /dev/null 2>&1";
    int rc = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << cmd;
    std::ifstream in(dump);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

TEST(Golden, SameSeedAndScriptEndInTheSameStateEveryTime) {
    char tmpl[] = "/tmp/qm-golden-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    const std::string script =
        "--script " QM_SOURCE_DIR "/tests/scripts/menus_to_level2.txt --autoplay --until 300";
    std::string a = runAndDump(dir + "/run", "--seed 9 " + script);
    std::string b = runAndDump(dir + "/run", "--seed 9 " + script);
    ASSERT_GT(a.size(), 1000u);
    EXPECT_TRUE(a == b) << "two runs of seed 9 differ";
    // The monkey too, rewards from other threads and all.
    std::string m1 = runAndDump(dir + "/run", "--seed 4 --monkey --until 300");
    std::string m2 = runAndDump(dir + "/run", "--seed 4 --monkey --until 300");
    std::string m3 = runAndDump(dir + "/run", "--seed 5 --monkey --until 300");
    EXPECT_TRUE(m1 == m2) << "two monkey runs of seed 4 differ";
    EXPECT_FALSE(m1 == m3) << "another seed should play out differently";
    std::filesystem::remove_all(dir);
}
