// A long run replays exactly: the same seed and script end in the same
// state, byte for byte, every time, and in the state kept in tests/golden/.
// After an intended change of behaviour, rewrite and review the references
// (from the build folder):
//   QM_GOLDEN_UPDATE=1 ./quillmoor_tests --gtest_filter='*Golden.*' && git diff tests/golden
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
    // Kept for the diff: a folder of its own, so runs side by side keep apart.
    const fs::path now = fs::path(qmtest::makeTempDir("qm-golden-now-")) / (name + ".json");
    writeFile(now, state);
    std::size_t at = 0, line = 1;
    while (at < state.size() && at < want.size() && state[at] == want[at]) line += state[at++] == '\n';
    ADD_FAILURE() << "the end state of " << name << " is not the one in " << ref
                  << (want.empty() ? " (no reference yet)."
                                   : " (first at line " + std::to_string(line) + ").")
                  << "\n  What changed: diff -u " << ref << " " << now
                  << "\n  If the change is intended: QM_GOLDEN_UPDATE=1 ./quillmoor_tests "
                     "--gtest_filter='*Golden.*', then commit tests/golden/.";
}

// The runs kept in tests/golden/, each under its reference's name.
struct GoldenRun {
    const char* name;
    std::string args;
};
const GoldenRun kRuns[] = {
    {"script_seed9", "--seed 9 " + kScript},
    // The monkey too, rewards from other threads and all.
    {"monkey_seed4", "--seed 4 --monkey --until 300"},
};

class Golden : public ::testing::TestWithParam<GoldenRun> {
protected:
    void SetUp() override { dir_ = qmtest::makeTempDir("qm-golden-"); }
    void TearDown() override { fs::remove_all(dir_); }
    // A run from a fresh install, its dump with the run's folder as a word.
    std::string run(const std::string& args) {
        const std::string at = dir_ + "/run";
        std::string dump = runAndDump(at, args);
        EXPECT_GT(dump.size(), 1000u) << args;
        return normalised(dump, at);
    }
    std::string dir_;
};

}  // namespace

// Run twice, byte for byte alike, and as committed.
TEST_P(Golden, EndsAlikeEveryTimeInTheCommittedState) {
    const std::string first = run(GetParam().args);
    EXPECT_TRUE(first == run(GetParam().args)) << "two runs of " << GetParam().name << " differ";
    expectReference(GetParam().name, first);
}

INSTANTIATE_TEST_SUITE_P(Runs, Golden, ::testing::ValuesIn(kRuns),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GoldenSeed, AnotherSeedPlaysOutDifferently) {
    std::string dir = qmtest::makeTempDir("qm-golden-");
    const std::string run = dir + "/run";
    std::string seed5 = normalised(runAndDump(run, "--seed 5 --monkey --until 300"), run);
    ASSERT_GT(seed5.size(), 1000u);
    EXPECT_FALSE(seed5 == readFile(fs::path(QM_SOURCE_DIR) / "tests" / "golden" / "monkey_seed4.json"))
        << "seed 5 ends as seed 4 does";
    fs::remove_all(dir);
}
