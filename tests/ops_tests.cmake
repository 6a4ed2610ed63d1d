# The trip-log operations: the check and scan logic in memory, and whole runs
# against the virtual unit in process (tests/support/in_process_unit.h).
set(ops_test_libs lumvik_journal lumvik_sim lumvik_test_support)

lumvik_add_gtest(ops_memory_test WHOLE
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ops/repair_checks_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/ops/restore_scan_test.cpp
  LIBS ${ops_test_libs})

# Each program's cases run in one process: they finish in milliseconds on the
# in-process unit, and each keeps its backups in a folder of its own.
foreach(name repair erase restore safety backup_trust prologue failures export export_formats unit_read)
  lumvik_add_gtest(ops_${name}_test WHOLE
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ops/${name}_test.cpp
    LIBS ${ops_test_libs})
endforeach()
