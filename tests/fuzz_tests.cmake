# Fuzz targets. With the ordinary compiler each target is built with a replay
# driver and runs its seed corpus and past findings as a test. With
# LUMVIK_FUZZ=ON (clang, see scripts/fuzz) the libFuzzer executables are built.
option(LUMVIK_FUZZ "Build libFuzzer targets (clang)" OFF)

set(fuzz_libs_device lumvik_device)
set(fuzz_libs_flash_index lumvik_device)
set(fuzz_targets device flash_index)
list(APPEND fuzz_targets triplog service_dump)
set(fuzz_libs_triplog lumvik_journal)
set(fuzz_libs_service_dump lumvik_upload)

foreach(t ${fuzz_targets})
  set(src ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/fuzz_${t}.cpp)
  if(NOT EXISTS ${src})
    continue()
  endif()
  if(LUMVIK_FUZZ)
    add_executable(fuzz-${t} ${src})
    target_link_libraries(fuzz-${t} PRIVATE ${fuzz_libs_${t}})
    target_link_options(fuzz-${t} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(fuzz_${t}_replay ${src} ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/replay_main.cpp)
    target_link_libraries(fuzz_${t}_replay PRIVATE ${fuzz_libs_${t}})
    add_test(NAME fuzz_${t}_corpus
             COMMAND fuzz_${t}_replay ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${t}
                     ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/findings/${t})
  endif()
endforeach()
