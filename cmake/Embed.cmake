# vesk_embed(<target> <symbol> <input file> [<producer target>]): compiles the
# file's bytes into the target as `extern const unsigned char <symbol>[]` and
# `extern const std::size_t <symbol>Size`, regenerated whenever the file changes.
# When the file is itself built (by a custom command of another folder), name
# the target that builds it: only Ninja follows a file made in another folder;
# the Makefile generators need the target-level dependency.
#
# The rule that writes the .cpp lives in the calling folder while the target
# (the module) is defined at the root, so a custom target in this folder owns
# the rule and the consuming target depends on it.
function(vesk_embed target symbol input)
  set(producer "${ARGN}")
  set(out ${CMAKE_CURRENT_BINARY_DIR}/embedded_${symbol}.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${out} -DSYMBOL=${symbol}
            -P ${PROJECT_SOURCE_DIR}/cmake/EmbedFile.cmake
    DEPENDS ${input} ${PROJECT_SOURCE_DIR}/cmake/EmbedFile.cmake
    VERBATIM)
  add_custom_target(vesk_embed_${target}_${symbol} DEPENDS ${out})
  if(producer)
    add_dependencies(vesk_embed_${target}_${symbol} ${producer})
  endif()
  set_source_files_properties(${out} TARGET_DIRECTORY ${target} PROPERTIES GENERATED TRUE)
  target_sources(${target} PRIVATE ${out})
  add_dependencies(${target} vesk_embed_${target}_${symbol})
endfunction()
