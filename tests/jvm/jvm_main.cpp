/*
 * Runs the suite with a JVM environment registered before the tests start; QM_ISOLATED_LOADER
 * decides whether the game's jar gets its own class loader.
 */
#include <gtest/gtest.h>

#include "engine/log.h"
#include "engine/sdl/sdl_platform.h"
#include "tests/jvm/jvm_support.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    eng::log().setEcho(false);
    eng::sdl::install();
#ifdef QM_ISOLATED_LOADER
    ::testing::AddGlobalTestEnvironment(new jvmtest::JvmEnvironment(true));
#else
    ::testing::AddGlobalTestEnvironment(new jvmtest::JvmEnvironment(false));
#endif
    return RUN_ALL_TESTS();
}
