# The Windows module vesk_Solvane.aex, linked from the same objects as the
# native library plus the resources. Included by the root CMakeLists.txt on
# WIN32 (the mingw-w64 cross build, cmake/mingw-w64.cmake).
#
# Build-time tools: a cross build cannot run what it compiles. Any executable
# defined under tools/ (guarded by `if(NOT CMAKE_CROSSCOMPILING)`) is found
# through cmake/HostTools.cmake:
#   vesk_host_tool(X_EXE X)   # X_EXE: command running tool X on this machine
#   add_custom_command(OUTPUT out COMMAND ${X_EXE} ... DEPENDS ${X_EXE_DEPENDS})
# Natively that is $<TARGET_FILE:X>; here it is X from the native build in
# VESK_HOST_TOOLS_DIR (default <build>/host-tools, configured automatically).

# The property lists, one per effect, written by the same constants the
# module's code uses.
vesk_host_tool(VESK_PIPL_GEN pipl_gen)
set(VESK_PIPL_BIN ${CMAKE_BINARY_DIR}/resources/pipl.bin)
set(VESK_LENS_PIPL_BIN ${CMAKE_BINARY_DIR}/resources/lens_pipl.bin)
add_custom_command(
  OUTPUT ${VESK_PIPL_BIN} ${VESK_LENS_PIPL_BIN}
  COMMAND ${VESK_PIPL_GEN} ${VESK_PIPL_BIN} ${VESK_LENS_PIPL_BIN}
  DEPENDS ${VESK_PIPL_GEN_DEPENDS}
  COMMENT "Generating the property lists"
  VERBATIM)

# The texts of the About dialog and of the version resource. The web-site line shows the host name only,
# as ModuleInfo::supportHost() derives it for the text fallback.
set(VESK_COPYRIGHT "Copyright (C) 2026 ${VESK_MAKER}")
set(VESK_FILE_VERSION "${VESK_VERSION}.${VESK_BUILD_NUMBER}")
string(REGEX REPLACE "^[A-Za-z][A-Za-z0-9+.-]*://" "" VESK_SUPPORT_HOST "${VESK_SUPPORT_URL}")
string(REGEX REPLACE "/.*$" "" VESK_SUPPORT_HOST "${VESK_SUPPORT_HOST}")
if(VESK_SUPPORT_HOST STREQUAL "" OR VESK_SUPPORT_HOST MATCHES "[\"\\\\]")
  message(FATAL_ERROR "VESK_SUPPORT_URL='${VESK_SUPPORT_URL}' has no usable host name")
endif()
set(VESK_BANNER_PNG ${PROJECT_SOURCE_DIR}/resources/banner.png)
set(VESK_RC ${CMAKE_BINARY_DIR}/resources/vesk_Solvane.rc)
configure_file(${PROJECT_SOURCE_DIR}/resources/vesk_Solvane.rc.in ${VESK_RC} @ONLY)
# windres does not track the files the script pulls in.
set_source_files_properties(${VESK_RC} PROPERTIES OBJECT_DEPENDS "${VESK_PIPL_BIN};${VESK_LENS_PIPL_BIN};${VESK_BANNER_PNG}")

add_library(vesk_Solvane MODULE ${VESK_MODULE_OBJECTS} ${VESK_RC}
            ${PROJECT_SOURCE_DIR}/resources/vesk_Solvane.def)
set_target_properties(vesk_Solvane PROPERTIES
  PREFIX ""
  SUFFIX ".aex"
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
# Whatever the module's sources link (Direct3D 11, WIC, ...), plus the shared
# options (threads).
get_target_property(_vesk_module_libs vesk_module LINK_LIBRARIES)
target_link_libraries(vesk_Solvane PRIVATE ${_vesk_module_libs})
# The C++ runtime, libgcc and winpthreads are linked in, so the module needs
# no DLL beyond Windows' own. The .def file names the only three exports, and
# nothing else may be exported automatically.
target_link_options(vesk_Solvane PRIVATE
  -static -static-libgcc -static-libstdc++
  -Wl,--exclude-all-symbols
  -Wl,--dynamicbase -Wl,--nxcompat -Wl,--high-entropy-va
  # The link map says which libraries' code the module carries; the release
  # package takes its third-party notices from it.
  -Wl,-Map=${CMAKE_BINARY_DIR}/vesk_Solvane.map)

# What the release package (scripts/package.sh) needs to know of this build,
# one KEY=VALUE a line, read without being run.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/vesk_release.txt CONTENT [[
name=@VESK_DISPLAY_NAME@
maker=@VESK_MAKER@
version=@VESK_VERSION@
fileVersion=@VESK_FILE_VERSION@
supportUrl=@VESK_SUPPORT_URL@
]] @ONLY)
