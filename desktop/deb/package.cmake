# Run by cpack on the staged tree before it is packed into the .deb: the
# executables move to /usr/games, as Debian puts games, and the package
# gets its copyright file and changelog. `cmake --install` keeps bin/.
get_filename_component(src "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
file(MAKE_DIRECTORY "${root}/games")
file(GLOB exes "${root}/bin/*")
foreach(exe IN LISTS exes)
  get_filename_component(name "${exe}" NAME)
  file(RENAME "${exe}" "${root}/games/${name}")
endforeach()
file(REMOVE_RECURSE "${root}/bin")
# The desktop entry follows the launcher to its new folder.
set(entry "${root}/share/applications/quillmoor.desktop")
file(READ "${entry}" text)
string(REPLACE "Exec=${CPACK_PACKAGING_INSTALL_PREFIX}/bin/" "Exec=${CPACK_PACKAGING_INSTALL_PREFIX}/games/" text "${text}")
file(WRITE "${entry}" "${text}")

set(doc "${root}/share/doc/quillmoor")
file(MAKE_DIRECTORY "${doc}")
# The font's licence as a copyright paragraph: each line indented, blank ones a dot.
file(STRINGS "${src}/assets/LICENSE-font.txt" lines)
set(QM_FONT_LICENCE "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[ \t]*$")
    set(line ".")
  endif()
  string(APPEND QM_FONT_LICENCE " ${line}\n")
endforeach()
string(STRIP "${QM_FONT_LICENCE}" QM_FONT_LICENCE)
set(QM_FONT_LICENCE " ${QM_FONT_LICENCE}")
set(QM_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
configure_file("${src}/desktop/deb/copyright.in" "${doc}/copyright" @ONLY)
configure_file("${src}/desktop/deb/changelog" "${doc}/changelog.Debian" @ONLY)
# Compressed as Debian wants it: best, and without a name or time stamp.
execute_process(COMMAND gzip -9nf "${doc}/changelog.Debian" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gzip of the changelog failed")
endif()
file(CHMOD_RECURSE "${doc}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
  DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# One manual page for both launchers, in the games section.
set(man "${root}/share/man/man6")
file(MAKE_DIRECTORY "${man}")
configure_file("${src}/desktop/deb/quillmoor.6" "${man}/quillmoor.6" @ONLY)
file(WRITE "${man}/quillmoor-java.6" ".so man6/quillmoor.6\n")
foreach(page quillmoor.6 quillmoor-java.6)
  execute_process(COMMAND gzip -9nf "${man}/${page}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip of ${page} failed")
  endif()
endforeach()
file(CHMOD_RECURSE "${root}/share/man" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
  DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
