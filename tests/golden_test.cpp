// A long run replays exactly: the same seed and script end in the same
// state, byte for byte, every time, and in the state kept in tests/golden/.
// After an intended change of behaviour, rewrite and review the references
// (from the build folder):
//   QM_GOLDEN_UPDATE=1 ./quillmoor_tests --gtest_filter='Golden.*' && git diff tests/golden
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/process.h"

namespace fs = std::filesystem;

namespace {

const std::string kScript =
    "--script " QM_SOURCE_DIR "/tests/scripts/menus_to_level2.txt --autoplay --until 300";

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

void replaceAll(std::string& s, const std::string& from, const std::string& to) {
    for (auto at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

// Each run starts from a fresh install in the same folder (paths show in
// the dump, in the Java calls of a share).
std::string runAndDump(const std::string& dir, const std::string& args) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string dump = dir + "/end.json";
    std::string args2 = "--headless --quiet --data-dir " + dir + "/data " + args + " --dump 300=" + dump;
    std::string out;
    EXPECT_EQ(qmtest::runGame(args2, &out), 0) << args2 << "\n" << out;
    return readFile(dump);
}

// The dump with the folders of this checkout and run replaced by fixed
// words, so the reference holds wherever the tests run.
std::string normalised(std::string dump, const std::string& dir) {
    replaceAll(dump, dir + "/data", "<data>");
    replaceAll(dump, QM_SOURCE_DIR, "<source>");
    return dump;
}

// Compares with tests/golden/<name>.json, or rewrites it under QM_GOLDEN_UPDATE=1.
void expectReference(const std::string& name, const std::string& state) {
    const fs::path ref = fs::path(QM_SOURCE_DIR) / "tests" / "golden" / (name + ".json");
    const char* update = std::getenv("QM_GOLDEN_UPDATE");
    if (update && std::string(update) == "1") {
        writeFile(ref, state);
        return;
    }
    const std::string want = readFile(ref);
    if (state == want) return;
    const fs::path now = fs::temp_directory_path() / "qm-golden-now" / (name + ".json");
    writeFile(now, state);
    std::size_t at = 0, line = 1;
    while (at < state.size() && at < want.size() && state[at] == want[at]) line += state[at++] == '\n';
    ADD_FAILURE() << "the end state of " << name << " is not the one in " << ref
                  << (want.empty() ? " (no reference yet)."
                                   : " (first at line " + std::to_string(line) + ").")
                  << "\n  What changed: diff -u " << ref << " " << now
                  << "\n  If the change is intended: QM_GOLDEN_UPDATE=1 ./quillmoor_tests "
                     "--gtest_filter='Golden.*', then commit tests/golden/.";
}

}  // namespace

TEST(Golden, SameSeedAndScriptEndInTheSameStateEveryTime) {
    std::string dir = qmtest::makeTempDir("qm-golden-");
    std::string a = runAndDump(dir + "/run", "--seed 9 " + kScript);
    std::string b = runAndDump(dir + "/run", "--seed 9 " + kScript);
    ASSERT_GT(a.size(), 1000u);
    EXPECT_TRUE(a == b) << "two runs of seed 9 differ";
    // The monkey too, rewards from other threads and all.
    std::string m1 = runAndDump(dir + "/run", "--seed 4 --monkey --until 300");
    std::string m2 = runAndDump(dir + "/run", "--seed 4 --monkey --until 300");
    std::string m3 = runAndDump(dir + "/run", "--seed 5 --monkey --until 300");
    EXPECT_TRUE(m1 == m2) << "two monkey runs of seed 4 differ";
    EXPECT_FALSE(m1 == m3) << "another seed should play out differently";
    fs::remove_all(dir);
}

TEST(Golden, RunsEndInTheCommittedStates) {
    std::string dir = qmtest::makeTempDir("qm-golden-");
    const std::string run = dir + "/run";
    std::string script = runAndDump(run, "--seed 9 " + kScript);
    ASSERT_GT(script.size(), 1000u);
    expectReference("script_seed9", normalised(script, run));
    std::string monkey = runAndDump(run, "--seed 4 --monkey --until 300");
    ASSERT_GT(monkey.size(), 1000u);
    expectReference("monkey_seed4", normalised(monkey, run));
    fs::remove_all(dir);
}
