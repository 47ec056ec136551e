# The player's folder of a Windows build plays from anywhere: laid out as
# the zip has it (the game, its DLLs, assets/) in a folder whose name has
# letters outside every ANSI code page and a space, started from another
# folder, with its saves, its script and its dump under such names too,
# given as Windows paths. Level 3 won must have opened level 4, in the very
# folder named; the assets found through QUILLMOOR_ASSETS under such a name
# too; without them it names the folder it looked in, spelt right.
# cmake -DBUILD=<build dir> -DSOURCE=<source dir> -DWORK=<scratch dir> [-DEMULATOR=<cmd>] -P windows_folder_test.cmake
file(REMOVE_RECURSE ${WORK})
set(top "${WORK}/Zoë Ångström 秋子")
set(game "${top}/Quillmoor")
file(MAKE_DIRECTORY "${game}" "${WORK}/elsewhere")
file(GLOB dlls ${BUILD}/*.dll)
file(COPY ${BUILD}/quillmoor.exe ${dlls} DESTINATION "${game}")
file(COPY ${SOURCE}/assets DESTINATION "${game}")
file(WRITE "${top}/Łukasz script.txt" "# a tap on the level's sea\n5 tap 512 300\n")

# The path as a Windows player writes it: the build machine's / is drive Z:.
function(windows_path out path)
  string(REPLACE "/" "\\" p "${path}")
  set(${out} "Z:${p}" PARENT_SCOPE)
endfunction()
windows_path(exe "${game}/quillmoor.exe")
windows_path(script "${top}/Łukasz script.txt")

set(play --headless --quiet --start-level 3 --mode easy --autoplay --seed 1 --until 100)
function(play_level what)
  set(data "${top}/saves ${what} Ærø")
  set(dump "${top}/dump ${what} Zoë.json")
  windows_path(data_w "${data}")
  windows_path(dump_w "${dump}")
  execute_process(COMMAND ${EMULATOR} ${exe} ${play} --script ${script} --data-dir ${data_w} --dump 100=${dump_w}
    WORKING_DIRECTORY ${WORK}/elsewhere RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT EXISTS "${dump}")
    file(GLOB here "${top}/*")
    message(FATAL_ERROR "${what}: exit ${rc}, no dump at ${dump}\n${out}\n${err}\nthere: ${here}")
  endif()
  file(READ "${dump}" text)
  string(JSON easy4 ERROR_VARIABLE missing GET "${text}" settings Easy4)
  if(NOT easy4 STREQUAL "ON")
    message(FATAL_ERROR "${what}: level 3 won no unlock of level 4 (${easy4}${missing})")
  endif()
  file(GLOB saved "${data}/*")
  if(NOT saved)
    message(FATAL_ERROR "${what}: nothing saved in ${data}")
  endif()
  message(STATUS "${what}: level 4 open, saved in ${data}")
endfunction()

play_level(folder)

# Without its assets the game says where it looked, in the folder's own name.
file(RENAME "${game}/assets" "${top}/Ökonom assets")
execute_process(COMMAND ${EMULATOR} ${exe} ${play}
  WORKING_DIRECTORY ${WORK}/elsewhere RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(STRIP "${err}" err)
if(NOT rc EQUAL 1 OR NOT err MATCHES "can't find the game's pictures and sounds \\(looked in [^\n]*Zoë Ångström 秋子")
  message(FATAL_ERROR "no assets: exit ${rc}, said: ${err}")
endif()
windows_path(assets_w "${top}/Ökonom assets")
set(ENV{QUILLMOOR_ASSETS} "${assets_w}")
play_level(override)

# Nothing written under a name spelt otherwise.
file(GLOB written RELATIVE "${WORK}" "${WORK}/*" "${top}/*")
foreach(f ${written})
  if(f MATCHES "�|Ã")
    message(FATAL_ERROR "written under a misspelt name: ${f}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
