#include <gtest/gtest.h>

#include "engine/log.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    eng::log().setEcho(false);
    return RUN_ALL_TESTS();
}
