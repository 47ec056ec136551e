# The page: the game compiled with Emscripten, linked with the static SDL
# libraries that scripts/web.sh builds into QM_WEB_PREFIX, and the unit
# tests as a program for node. Included by the top-level CMakeLists.txt
# when the toolchain is Emscripten.
if(NOT QM_WEB_PREFIX)
  message(FATAL_ERROR "QM_WEB_PREFIX: the folder of the web libraries (scripts/web.sh build sets it)")
endif()
set(P ${QM_WEB_PREFIX})

# Exceptions on: the settings store and the runner catch what they throw.
set(QM_WEB_COMPILE -fexceptions)
set(QM_WEB_LINK -fexceptions -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sEXIT_RUNTIME=0
  -sMAX_WEBGL_VERSION=2 -lidbfs.js -sFORCE_FILESYSTEM=1
  # Two runtime functions without which the page dies when sound opens;
  # from a file, as a shell line would eat their dollar signs.
  @${CMAKE_SOURCE_DIR}/web/link.rsp
  "-sEXPORTED_RUNTIME_METHODS=['FS','IDBFS','UTF8ToString','callMain']")

file(GLOB QM_ENGINE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/engine/*.cpp)
file(GLOB QM_POSIX_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/engine/posix/*.cpp)
file(GLOB QM_NULL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/engine/null/*.cpp)
file(GLOB QM_SDL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/engine/sdl/*.cpp)
file(GLOB QM_WEB_ENGINE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/engine/web/*.cpp)
file(GLOB QM_MODEL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/model/*.cpp)
file(GLOB QM_GAME_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/shell/*.cpp ${CMAKE_SOURCE_DIR}/bridge/*.cpp ${CMAKE_SOURCE_DIR}/play/*.cpp
  ${CMAKE_SOURCE_DIR}/menus/*.cpp ${CMAKE_SOURCE_DIR}/app/*.cpp)

# The core with its JNI helpers (no JVM here: every Java call is the
# stand-in's) and POSIX storage, which the page's in-memory files answer.
add_library(qm_engine STATIC ${QM_ENGINE_SOURCES} ${QM_POSIX_SOURCES})
target_include_directories(qm_engine PUBLIC ${CMAKE_SOURCE_DIR} ${P}/include)
target_compile_options(qm_engine PUBLIC ${QM_WEB_COMPILE} PRIVATE ${QM_WARNINGS})

add_library(qm_engine_null STATIC ${QM_NULL_SOURCES})
target_compile_options(qm_engine_null PRIVATE ${QM_WARNINGS})
target_link_libraries(qm_engine_null PUBLIC qm_engine)

add_library(qm_engine_sdl STATIC ${QM_SDL_SOURCES} ${QM_WEB_ENGINE_SOURCES})
target_include_directories(qm_engine_sdl PRIVATE ${P}/include/SDL2)
target_compile_options(qm_engine_sdl PRIVATE ${QM_WARNINGS})
target_compile_definitions(qm_engine_sdl PRIVATE QM_MIXER_LINKED)
target_link_libraries(qm_engine_sdl PUBLIC qm_engine
  ${P}/lib/libSDL2_mixer.a ${P}/lib/libSDL2_ttf.a ${P}/lib/libSDL2_image.a ${P}/lib/libharfbuzz.a ${P}/lib/libfreetype.a
  ${P}/lib/libSDL2.a)

add_library(quillmoor_core STATIC ${QM_MODEL_SOURCES} ${QM_GAME_SOURCES})
target_compile_options(quillmoor_core PRIVATE ${QM_WARNINGS})
# The page finds its assets where the page script puts them.
target_compile_definitions(quillmoor_core PRIVATE QM_LIB_TO_ASSETS="assets" QM_BIN_TO_ASSETS="assets"
  QM_VERSION="${PROJECT_VERSION}")
# The manifest carries the game's version; scripts/web.sh copies it from here.
configure_file(${CMAKE_SOURCE_DIR}/web/manifest.webmanifest ${CMAKE_BINARY_DIR}/manifest.webmanifest @ONLY)
target_link_libraries(quillmoor_core PUBLIC qm_engine qm_engine_sdl)

# The page's script and module; the page keeps its own index.html, and
# loads the assets itself in two packs (scripts/web_page.py makes them).
add_executable(quillmoor web/page_main.cpp)
target_compile_options(quillmoor PRIVATE ${QM_WARNINGS})
target_link_libraries(quillmoor PRIVATE quillmoor_core)
target_link_options(quillmoor PRIVATE ${QM_WEB_LINK})
set_target_properties(quillmoor PROPERTIES OUTPUT_NAME quillmoor SUFFIX .js)

# The unit tests for node, on the real files of the repository: the core's
# on the null backend, the rest on SDL, as in the native build.
include(${CMAKE_SOURCE_DIR}/tests/core_tests.cmake)
add_executable(quillmoor_core_tests ${QM_CORE_TESTS} ${QM_MODEL_SOURCES} tests/core_test_main.cpp)
target_compile_options(quillmoor_core_tests PRIVATE ${QM_WARNINGS})
target_compile_definitions(quillmoor_core_tests PRIVATE QM_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
target_link_libraries(quillmoor_core_tests PRIVATE qm_engine qm_engine_null ${P}/lib/libgtest.a)

file(GLOB QM_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*_test.cpp)
list(TRANSFORM QM_CORE_TESTS PREPEND ${CMAKE_SOURCE_DIR}/ OUTPUT_VARIABLE QM_CORE_TEST_PATHS)
list(REMOVE_ITEM QM_TEST_SOURCES ${QM_CORE_TEST_PATHS})
add_executable(quillmoor_tests ${QM_TEST_SOURCES} tests/test_main.cpp)
target_compile_options(quillmoor_tests PRIVATE ${QM_WARNINGS})
target_include_directories(quillmoor_tests PRIVATE ${P}/include/SDL2)
target_compile_definitions(quillmoor_tests PRIVATE QM_EXE="" QM_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
target_link_libraries(quillmoor_tests PRIVATE quillmoor_core ${P}/lib/libgtest.a)

foreach(t quillmoor_core_tests quillmoor_tests)
  target_link_options(${t} PRIVATE ${QM_WEB_LINK} -sNODERAWFS=1 -sEXIT_RUNTIME=1)
  set_target_properties(${t} PROPERTIES SUFFIX .js)
endforeach()
