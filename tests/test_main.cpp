/*
 * Runs the linked tests with log echo off and SDL installed first.
 */
#include <gtest/gtest.h>

#include "engine/log.h"
#include "engine/sdl/sdl_platform.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    eng::log().setEcho(false);
    eng::sdl::install();
    return RUN_ALL_TESTS();
}
