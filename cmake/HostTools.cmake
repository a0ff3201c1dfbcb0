# Build-time tools: every executable target defined under tools/ runs on the
# build machine while the module is built (the property-list generator, the
# shader assembler, ...). A cross build cannot run what it compiles, so it takes
# those tools from a native build of the same tree.
#
#   vesk_host_tool(<var> <target>)
#
# sets <var> to the command that runs tool <target> on the build machine and
# <var>_DEPENDS to what a custom command using it must depend on:
#
#   vesk_host_tool(PIPL_GEN pipl_gen)
#   add_custom_command(OUTPUT pipl.bin COMMAND ${PIPL_GEN} pipl.bin
#                      DEPENDS ${PIPL_GEN_DEPENDS} VERBATIM)
#
# Native build: <var> is $<TARGET_FILE:<target>>, <var>_DEPENDS is <target>.
# Cross build: the tools come from the native build in VESK_HOST_TOOLS_DIR. If
# that is left empty, <build>/host-tools is used, configured as a native build
# (no tests, no benchmarks). Either is (re)configured while the cross build
# configures, and each tool is brought up to date there by a custom target
# before anything that runs it. A native build lists
# its tools, with their paths, in <build>/vesk_host_tools.cmake; tools/ must
# therefore not define executables when CMAKE_CROSSCOMPILING is set.

if(NOT CMAKE_CROSSCOMPILING)
  function(vesk_host_tool var target)
    set(${var} $<TARGET_FILE:${target}> PARENT_SCOPE)
    set(${var}_DEPENDS ${target} PARENT_SCOPE)
  endfunction()

  # Lists every executable under tools/ once the whole tree is configured, so a
  # cross build can find them whether or not this build runs them itself.
  function(_vesk_collect_tools dir out)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    set(found "")
    foreach(t IN LISTS targets)
      get_target_property(type ${t} TYPE)
      if(type STREQUAL "EXECUTABLE")
        list(APPEND found ${t})
      endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub IN LISTS subdirs)
      _vesk_collect_tools(${sub} more)
      list(APPEND found ${more})
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
  endfunction()

  function(_vesk_write_host_tool_index)
    set(content "# Build-machine tools of this build, read by cross builds.\n")
    if(EXISTS ${PROJECT_SOURCE_DIR}/tools/CMakeLists.txt)
      _vesk_collect_tools(${PROJECT_SOURCE_DIR}/tools tools)
      foreach(t IN LISTS tools)
        string(APPEND content "set(VESK_HOST_TOOL_${t} \"$<TARGET_FILE:${t}>\")\n")
      endforeach()
      string(APPEND content "set(VESK_HOST_TOOLS \"${tools}\")\n")
    endif()
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/vesk_host_tools.cmake CONTENT "${content}")
  endfunction()
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _vesk_write_host_tool_index)
  return()
endif()

set(VESK_HOST_TOOLS_DIR "" CACHE PATH
    "A configured native build of this tree whose tools the cross build runs (empty: <build>/host-tools)")

if(VESK_HOST_TOOLS_DIR)
  set(_vesk_host_dir ${VESK_HOST_TOOLS_DIR})
else()
  set(_vesk_host_dir ${CMAKE_BINARY_DIR}/host-tools)
endif()
# (Re)configure the native build now, so its list of tools matches this tree
# (a tool added since its last configure must be found by this configure).
if(NOT VESK_HOST_TOOLS_DIR)
  # Our own tools build follows this build's settings; the property-list
  # generator bakes the web-site address and the version into its output.
  set(_vesk_configure ${CMAKE_COMMAND} -S ${PROJECT_SOURCE_DIR} -B ${_vesk_host_dir} -G ${CMAKE_GENERATOR}
      -DCMAKE_MAKE_PROGRAM=${CMAKE_MAKE_PROGRAM} -DCMAKE_BUILD_TYPE=RelWithDebInfo
      -DVESK_BUILD_TESTS=OFF -DVESK_BUILD_BENCH=OFF -DVESK_SUPPORT_URL=${VESK_SUPPORT_URL}
      -DVESK_VERSION=${VESK_VERSION} -DVESK_BUILD_NUMBER=${VESK_BUILD_NUMBER})
elseif(EXISTS ${_vesk_host_dir}/CMakeCache.txt)
  set(_vesk_configure ${CMAKE_COMMAND} -S ${PROJECT_SOURCE_DIR} -B ${_vesk_host_dir})
else()
  message(FATAL_ERROR "VESK_HOST_TOOLS_DIR=${VESK_HOST_TOOLS_DIR} is not a configured native build")
endif()
# Clear the cross environment so the nested configure picks the build
# machine's own compilers.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=CC --unset=CXX --unset=CFLAGS --unset=CXXFLAGS --unset=LDFLAGS
          ${_vesk_configure}
  RESULT_VARIABLE _vesk_rc
  OUTPUT_VARIABLE _vesk_out
  ERROR_VARIABLE _vesk_out)
if(NOT _vesk_rc EQUAL 0)
  message(FATAL_ERROR "Configuring the native tools in ${_vesk_host_dir} failed:\n${_vesk_out}")
endif()

if(NOT EXISTS ${_vesk_host_dir}/vesk_host_tools.cmake)
  message(FATAL_ERROR "${_vesk_host_dir} is not a configured native build of this tree "
                      "(no vesk_host_tools.cmake); configure one or leave VESK_HOST_TOOLS_DIR empty")
endif()
set_property(GLOBAL PROPERTY VESK_HOST_TOOLS_BUILD ${_vesk_host_dir})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_vesk_host_dir}/vesk_host_tools.cmake)

function(vesk_host_tool var target)
  get_property(hostDir GLOBAL PROPERTY VESK_HOST_TOOLS_BUILD)
  include(${hostDir}/vesk_host_tools.cmake)
  if(NOT DEFINED VESK_HOST_TOOL_${target})
    message(FATAL_ERROR "vesk_host_tool: the native build in ${hostDir} has no tool "
                        "'${target}' (its tools: ${VESK_HOST_TOOLS})")
  endif()
  set(path ${VESK_HOST_TOOL_${target}})
  set(stamp vesk_host_tool_${target})
  if(NOT TARGET ${stamp})
    # Builds just this tool in the native tree. USES_TERMINAL puts these
    # steps in Ninja's console pool, so two of them never run the native build
    # at the same time.
    add_custom_target(${stamp}
      COMMAND ${CMAKE_COMMAND} --build ${hostDir} --target ${target}
      BYPRODUCTS ${path}
      COMMENT "Building the native tool ${target}"
      USES_TERMINAL
      VERBATIM)
  endif()
  set(${var} ${path} PARENT_SCOPE)
  set(${var}_DEPENDS ${stamp} ${path} PARENT_SCOPE)
endfunction()
