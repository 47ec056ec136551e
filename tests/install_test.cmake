# An installed tree plays from anywhere: installs the build into a scratch
# prefix, moves the prefix, plays level 3 from another working folder (the
# native executable and, when built, the Java launcher) and checks that the
# win unlocked level 4; a tree without its assets says so and exits 1.
# cmake -DBUILD=<build dir> -DWORK=<scratch dir> -DJAVA=<ON|OFF> [-DEMULATOR=<cmd>] -P install_test.cmake
# (EMULATOR: how a cross build's executable runs here, e.g. qemu)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/elsewhere)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}/prefix
  OUTPUT_QUIET RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install failed: ${rc}")
endif()
# Nothing may point back at where it was installed.
file(RENAME ${WORK}/prefix ${WORK}/moved)
set(root ${WORK}/moved)
foreach(f bin/quillmoor bin/quillmoor-java share/quillmoor/assets/LuckiestGuy.ttf
    share/applications/quillmoor.desktop share/icons/hicolor/128x128/apps/quillmoor.png)
  if(NOT EXISTS ${root}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()

set(play --headless --quiet --start-level 3 --mode easy --autoplay --seed 1 --until 100)
function(play_level what)
  file(REMOVE ${WORK}/dump.json)
  execute_process(COMMAND ${ARGN} ${play} --data-dir ${WORK}/data-${what} --dump 100=${WORK}/dump.json
    WORKING_DIRECTORY ${WORK}/elsewhere RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT EXISTS ${WORK}/dump.json)
    message(FATAL_ERROR "${what}: exit ${rc}\n${out}\n${err}")
  endif()
  file(READ ${WORK}/dump.json dump)
  string(JSON easy4 ERROR_VARIABLE missing GET "${dump}" settings Easy4)
  if(NOT easy4 STREQUAL "ON")
    message(FATAL_ERROR "${what}: level 3 won no unlock of level 4 (${easy4}${missing})")
  endif()
  message(STATUS "${what}: level 4 open")
endfunction()

play_level(native ${EMULATOR} ${root}/bin/quillmoor)
if(JAVA)
  find_program(java_bin java)
  if(java_bin)
    play_level(java ${root}/bin/quillmoor-java)
  endif()
endif()

# Without its assets the game says so in one line and exits 1.
file(RENAME ${root}/share/quillmoor/assets ${WORK}/assets)
execute_process(COMMAND ${EMULATOR} ${root}/bin/quillmoor ${play} --data-dir ${WORK}/data-none
  WORKING_DIRECTORY ${WORK}/elsewhere RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(STRIP "${err}" err)
if(NOT rc EQUAL 1 OR NOT err MATCHES "^quillmoor: can't find the game's pictures and sounds \\(looked in [^\n]*QUILLMOOR_ASSETS[^\n]*$")
  message(FATAL_ERROR "no assets: exit ${rc}, said: ${err}")
endif()
# The override finds them wherever they are.
set(ENV{QUILLMOOR_ASSETS} ${WORK}/assets)
play_level(override ${EMULATOR} ${root}/bin/quillmoor)
file(REMOVE_RECURSE ${WORK})
