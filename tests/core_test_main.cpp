// The core's tests run on the null backend. Storage is POSIX's: the
// settings store's tests check real files on a real disk (tests of the
// memory storage install it themselves).
#include <gtest/gtest.h>

#include "engine/log.h"
#include "engine/null/null_platform.h"
#ifdef _WIN32
#include "engine/win/win.h"
namespace os = eng::win;
#else
#include "engine/posix/posix.h"
namespace os = eng::posix;
#endif

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    eng::log().setEcho(false);
    eng::null::install();
    eng::setStorage(&os::storage());
    return RUN_ALL_TESTS();
}
