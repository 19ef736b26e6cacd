# zedi_add_test(NAME name SOURCES ... [LIBS ...] [ENV VAR=value ...] [LABELS ...] [TIMEOUT s]
#               [UNITY_APART "file file ..."...])
# Builds one QtTest executable and registers it with CTest. Widget tests run on the offscreen platform.
# The sources of a test of several files compile as one (unity build); UNITY_APART lists files
# that define a file-local name alike (see zedi_unity_build).
find_package(Qt5 COMPONENTS Test QUIET)

# No test may reboot the host or change its network or services by accident: the programs the
# services run as root point nowhere unless a test puts a fake in place.
set(ZEDI_TEST_SAFE_PROGRAMS
  "ZEDI_POWEROFF=/nonexistent/poweroff;ZEDI_NMCLI=/nonexistent/nmcli;ZEDI_SYSTEMCTL=/nonexistent/systemctl;ZEDI_IFCFG_DIR=/nonexistent/ifcfg;ZEDI_SYSTEMD_UNIT_DIR=/nonexistent/units")

# The time-outs below are what a test needs on an idle machine; CI may share its cores with other
# work, so every time-out is multiplied by this factor (a hung test still ends).
set(ZEDI_TEST_TIMEOUT_SCALE 3 CACHE STRING "Factor applied to every test's time-out")

function(zedi_add_test)
  if(NOT ZEDI_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;ENV;LABELS;UNITY_APART" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  set(compiled ${T_SOURCES})
  list(FILTER compiled INCLUDE REGEX "\\.(cpp|c)$")
  list(LENGTH compiled compiled)
  if(compiled GREATER 1)
    zedi_unity_build(${T_NAME} BATCH 16 APART ${T_UNITY_APART})
  endif()
  target_link_libraries(${T_NAME} PRIVATE Qt5::Test ${T_LIBS})
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  math(EXPR T_TIMEOUT "${T_TIMEOUT} * ${ZEDI_TEST_TIMEOUT_SCALE}")
  # QtTest ends any test function after 5 minutes of its own; the test's time-out is the bound.
  math(EXPR T_FUNCTION_MS "${T_TIMEOUT} * 1000")
  set_tests_properties(${T_NAME} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTEST_FUNCTION_TIMEOUT=${T_FUNCTION_MS};${ZEDI_TEST_SAFE_PROGRAMS};ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;${T_ENV}")
  if(T_LABELS)
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
  endif()
  # The embedded database engine's threads and Qt Multimedia's player threads outlive the test:
  # LeakSanitizer's tracer now and then crashes on them at exit ("Tracer caught signal 11") and
  # fails a test that passed. No leak check for those tests; every other test keeps it.
  if("firebird" IN_LIST T_LABELS OR "multimedia" IN_LIST T_LABELS)
    set_property(TEST ${T_NAME} APPEND PROPERTY ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0:abort_on_error=0")
  endif()
endfunction()

# zedi_add_benchmark(NAME name SOURCES ... [LIBS ...]): a Google Benchmark program, built only
# with -DZEDI_BUILD_BENCHMARKS=ON (scripts/bench.sh) and never run by CTest.
option(ZEDI_BUILD_BENCHMARKS "Build the benchmarks" OFF)
if(ZEDI_BUILD_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()

function(zedi_add_benchmark)
  if(NOT ZEDI_BUILD_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE benchmark::benchmark ${B_LIBS})
  set_property(GLOBAL APPEND PROPERTY ZEDI_BENCHMARKS $<TARGET_FILE:${B_NAME}>)
endfunction()
