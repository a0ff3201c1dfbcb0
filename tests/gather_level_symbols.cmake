# Checks the objects of the SIMD gathers: besides their entry points
# (vesk::gatherRowsAvx2, vesk::gatherRowsAvx512) they must define nothing that
# other objects can link to. An inline function or template instantiated in a
# level file is compiled there for the wider instruction set, and the linker
# may keep that copy for the whole module, which then faults on processors
# without the set even when the run-time choice never picks the level.
#
#   cmake -DNM=<nm> -DOBJECTS=<objects joined by |> -P gather_level_symbols.cmake
string(REPLACE "|" ";" objects "${OBJECTS}")
set(checked 0)
foreach(object IN LISTS objects)
  if(NOT object MATCHES "gather_avx[0-9]+\\.cpp\\.(o|obj)$")
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
  execute_process(COMMAND ${NM} -g -C --defined-only ${object}
    OUTPUT_VARIABLE listing RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${object}")
  endif()
  string(REPLACE "\n" ";" lines "${listing}")
  set(entries 0)
  foreach(line IN LISTS lines)
    if(line STREQUAL "")
      continue()
    endif()
    if(line MATCHES " vesk::gatherRowsAvx(2|512)\\(vesk::GatherFrame const&, int, int, int, int\\)$")
      math(EXPR entries "${entries} + 1")
    else()
      message(SEND_ERROR "${object} defines a symbol other objects may link to:\n  ${line}")
    endif()
  endforeach()
  if(NOT entries EQUAL 1)
    message(SEND_ERROR "${object} does not define exactly one level entry point:\n${listing}")
  endif()
endforeach()
if(checked LESS 2)
  message(FATAL_ERROR "expected the AVX2 and AVX-512 level objects among: ${OBJECTS}")
endif()
message(STATUS "${checked} level objects define only their entry points")
