# Cross build for arm64 Linux with Debian's cross compiler and the arm64
# libraries installed beside the native ones (multi-arch). Tests run through
# qemu-user: CMAKE_CROSSCOMPILING_EMULATOR also starts the game in the tests.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
# Header-only and architecture-free packages (json, CLI11, the JDK's JNI
# headers) come from the build machine's own folders.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
