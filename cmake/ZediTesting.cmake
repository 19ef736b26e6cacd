# zedi_add_test(NAME name SOURCES ... [LIBS ...] [ENV VAR=value ...] [LABELS ...] [TIMEOUT s]
#               [UNITY_APART "file file ..."...] [GROUP program] [DEFINITIONS ...] [INCLUDES ...]
#               [DEPENDS target...])
# Builds one QtTest executable and registers it with CTest. Widget tests run on the offscreen platform.
# The sources of a test of several files compile as one (unity build); UNITY_APART lists files
# that define a file-local name alike (see zedi_unity_build).
# With GROUP, the test class (its source ends in ZEDI_TEST_MAIN, ZEDI_TEST_GUILESS_MAIN or
# ZEDI_TEST_APPLESS_MAIN from testsupport/testmain.h) goes into the program of that name with the
# other classes of its folder: one compile of the moc output, one main and one link for all of them,
# which cost about as much as a small test's own sources. CTest keeps one entry per class, named
# NAME, with its own properties; the entry picks its class through ZEDI_TEST_CLASS. DEFINITIONS,
# INCLUDES and DEPENDS then apply to the whole program, so two classes of a program must not define
# one macro differently. zedi_test_program(name var) gives the program a test runs in.
find_package(Qt5 COMPONENTS Test QUIET)
include(${CMAKE_CURRENT_LIST_DIR}/ZediTestCosts.cmake)

# No test may reboot the host or change its network or services by accident: the programs the
# services run as root point nowhere unless a test puts a fake in place.
set(ZEDI_TEST_SAFE_PROGRAMS
  "ZEDI_POWEROFF=/nonexistent/poweroff;ZEDI_NMCLI=/nonexistent/nmcli;ZEDI_SYSTEMCTL=/nonexistent/systemctl;ZEDI_IFCFG_DIR=/nonexistent/ifcfg;ZEDI_SYSTEMD_UNIT_DIR=/nonexistent/units;ZEDI_SYSCTL_DIR=/nonexistent/sysctl.d")

# The time-outs below are what a test needs on an idle machine; CI may share its cores with other
# work, so every time-out is multiplied by this factor (a hung test still ends). The tests get it in
# their environment and scale their inner limits alike (TestSupport::ScaledMs).
set(ZEDI_TEST_TIMEOUT_SCALE 3 CACHE STRING "Factor applied to every test's time-out")

# The class a grouped test's sources register with ZEDI_TEST_*MAIN.
function(_zedi_test_class name sources out)
  set(found "")
  foreach(source ${sources})
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    file(STRINGS ${path} lines REGEX "^ZEDI_TEST_(GUILESS_|APPLESS_|OWN_)?MAIN\\(")
    foreach(line ${lines})
      string(REGEX REPLACE "^ZEDI_TEST_(GUILESS_|APPLESS_|OWN_)?MAIN\\(([A-Za-z_0-9]+)\\).*" "\\2" class "${line}")
      list(APPEND found ${class})
    endforeach()
  endforeach()
  list(LENGTH found count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "${name}: a grouped test registers one class with ZEDI_TEST_*MAIN, found: ${found}")
  endif()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The group program of a folder, made with its first test.
function(_zedi_test_group_program group)
  if(TARGET ${group})
    return()
  endif()
  add_executable(${group})
  target_compile_definitions(${group} PRIVATE ZEDI_TEST_GROUP)
  target_link_libraries(${group} PRIVATE Qt5::Test zedi-test-group-main)
endfunction()

# Definitions of one macro that differ between two tests of a group would compile one of them
# against the other's value.
function(_zedi_test_group_definitions group name definitions)
  foreach(definition ${definitions})
    string(REGEX REPLACE "=.*" "" macro "${definition}")
    get_property(known GLOBAL PROPERTY ZEDI_TEST_GROUP_${group}_DEF_${macro})
    get_property(owner GLOBAL PROPERTY ZEDI_TEST_GROUP_${group}_DEFBY_${macro})
    if(known AND NOT known STREQUAL definition)
      message(FATAL_ERROR "${name} and ${owner} in ${group} define ${macro} differently: ${definition} / ${known}")
    endif()
    set_property(GLOBAL PROPERTY ZEDI_TEST_GROUP_${group}_DEF_${macro} "${definition}")
    set_property(GLOBAL PROPERTY ZEDI_TEST_GROUP_${group}_DEFBY_${macro} ${name})
  endforeach()
endfunction()

option(ZEDI_TEST_GROUPS "Test classes of a folder share a program (zedi_add_test's GROUP)" ON)

function(zedi_add_test)
  if(NOT ZEDI_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "NAME;TIMEOUT;GROUP" "SOURCES;LIBS;ENV;LABELS;UNITY_APART;DEFINITIONS;INCLUDES;DEPENDS"
    ${ARGN})
  if(NOT ZEDI_TEST_GROUPS)
    set(T_GROUP "")
  endif()
  set(class_env "")
  if(T_GROUP)
    _zedi_test_class(${T_NAME} "${T_SOURCES}" class)
    _zedi_test_group_program(${T_GROUP})
    _zedi_test_group_definitions(${T_GROUP} ${T_NAME} "${T_DEFINITIONS}")
    set(program ${T_GROUP})
    target_sources(${program} PRIVATE ${T_SOURCES})
    set(class_env "ZEDI_TEST_CLASS=${class};")
  else()
    set(program ${T_NAME})
    add_executable(${program} ${T_SOURCES})
    set(compiled ${T_SOURCES})
    list(FILTER compiled INCLUDE REGEX "\\.(cpp|c)$")
    list(LENGTH compiled compiled)
    if(compiled GREATER 1)
      zedi_unity_build(${program} BATCH 16 APART ${T_UNITY_APART})
    endif()
    target_link_libraries(${program} PRIVATE zedi-test-main)
  endif()
  set_property(GLOBAL PROPERTY ZEDI_TEST_PROGRAM_${T_NAME} ${program})
  target_link_libraries(${program} PRIVATE Qt5::Test ${T_LIBS})
  if(T_DEFINITIONS)
    target_compile_definitions(${program} PRIVATE ${T_DEFINITIONS})
  endif()
  if(T_INCLUDES)
    target_include_directories(${program} PRIVATE ${T_INCLUDES})
  endif()
  if(T_DEPENDS)
    add_dependencies(${program} ${T_DEPENDS})
  endif()
  add_test(NAME ${T_NAME} COMMAND ${program})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  math(EXPR T_TIMEOUT "${T_TIMEOUT} * ${ZEDI_TEST_TIMEOUT_SCALE}")
  # QtTest ends any test function after 5 minutes of its own; the test's time-out is the bound.
  math(EXPR T_FUNCTION_MS "${T_TIMEOUT} * 1000")
  set_tests_properties(${T_NAME} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "${class_env}ZEDI_TEST_TIMEOUT_SCALE=${ZEDI_TEST_TIMEOUT_SCALE};QT_QPA_PLATFORM=offscreen;QTEST_FUNCTION_TIMEOUT=${T_FUNCTION_MS};${ZEDI_TEST_SAFE_PROGRAMS};ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;${T_ENV}")
  if(T_LABELS)
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
  endif()
  zedi_test_cost(${T_NAME})
  # The embedded database engine's threads and Qt Multimedia's player threads outlive the test:
  # LeakSanitizer's tracer now and then crashes on them at exit ("Tracer caught signal 11") and
  # fails a test that passed. No leak check for those tests; every other test keeps it.
  if("firebird" IN_LIST T_LABELS OR "multimedia" IN_LIST T_LABELS)
    set_property(TEST ${T_NAME} APPEND PROPERTY ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0:abort_on_error=0")
  endif()
endfunction()

# zedi_test_group_unity(program [BATCH n] [APART "file file ..."...]): compiles the test sources
# of a group program in batches (zedi_unity_build), after its last zedi_add_test.
function(zedi_test_group_unity program)
  if(TARGET ${program})
    zedi_unity_build(${program} ${ARGN})
  endif()
endfunction()

# zedi_test_program(name var): the program the test "name" runs in (its own or its group's).
function(zedi_test_program name var)
  get_property(program GLOBAL PROPERTY ZEDI_TEST_PROGRAM_${name})
  set(${var} ${program} PARENT_SCOPE)
endfunction()

# zedi_add_benchmark(NAME name SOURCES ... [LIBS ...]): a Google Benchmark program, built only
# with -DZEDI_BUILD_BENCHMARKS=ON (scripts/bench.sh) and never run by CTest; whatever it starts
# ends with it (common/testsupport/benchguard.cpp).
option(ZEDI_BUILD_BENCHMARKS "Build the benchmarks" OFF)
if(ZEDI_BUILD_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()

function(zedi_add_benchmark)
  if(NOT ZEDI_BUILD_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${B_NAME} ${B_SOURCES} $<TARGET_OBJECTS:zedi-bench-childguard>)
  target_link_libraries(${B_NAME} PRIVATE benchmark::benchmark ${B_LIBS})
  set_property(GLOBAL APPEND PROPERTY ZEDI_BENCHMARKS $<TARGET_FILE:${B_NAME}>)
endfunction()
