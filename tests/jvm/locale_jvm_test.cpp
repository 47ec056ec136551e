// The game under a JVM in a comma locale: the VM sets the process's locale
// from the environment, and every number the game reads must still read
// as written (2.5, never 2,5).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/settings.h"

namespace {

std::string shell(const std::string& cmd, int& rc) {
    std::string out;
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p) {
        rc = -1;
        return out;
    }
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    const int status = pclose(p);
    rc = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return out;
}

TEST(JvmLocale, DecimalsInArgumentsScriptsAndSettingsReadAsWrittenInACommaLocale) {
    char tmpl[] = "/tmp/qm-locale-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    int rc = 0;
    // A German locale of our own: the machine may have none installed.
    shell("localedef -i de_DE -f UTF-8 " + dir + "/de_DE.UTF-8", rc);
    if (!std::filesystem::exists(dir + "/de_DE.UTF-8")) {
        std::filesystem::remove_all(dir);
        GTEST_SKIP() << "localedef can't make a de_DE locale here";
    }
    std::ofstream(dir + "/s.txt") << "0.5 tap 507 195\n1.25 back\n";
    const std::string out = shell("env -u LC_ALL -u LC_NUMERIC LOCPATH=" + dir +
                                      " LANG=de_DE.UTF-8 " QM_JAVA " -Djava.library.path=" QM_LIB_DIR
                                      " -jar " QM_GAME_JAR " --headless --quiet --data-dir " +
                                      dir + "/data --script " + dir + "/s.txt --until 2.5 --dump 1.5=-",
                                  rc);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("qm-dump {"), std::string::npos) << out;
    EXPECT_NE(out.find("\"time\":1.5"), std::string::npos) << out.substr(0, 200);
    std::ifstream in(dir + "/data/settings.txt", std::ios::binary);
    std::map<std::string, eng::Settings::Value> saved;
    EXPECT_TRUE(eng::Settings::parse({std::istreambuf_iterator<char>(in), {}}, saved, "quillmoor"));
    in.close();

    // The store in this process, in the same locale: a fraction written and read back.
    ::setenv("LOCPATH", dir.c_str(), 1);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    const std::string bytes = eng::Settings::serialise({{"AdScaleRatio", 0.75f}});
    std::setlocale(LC_ALL, "C");
    ::unsetenv("LOCPATH");
    EXPECT_NE(bytes.find("f AdScaleRatio 0.75\n"), std::string::npos) << bytes;
    std::filesystem::remove_all(dir);
}

}  // namespace
