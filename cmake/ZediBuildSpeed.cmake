# zedi_unity_build(target [SKIP regex...]): compiles a large library's sources in batches (unity
# build), which cuts the repeated parsing of the Qt headers that dominates the build's CPU time.
# Sources matching a SKIP regex (folders whose files repeat file-local helpers of the same name)
# are compiled on their own.
option(ZEDI_UNITY_BUILD "Unity builds for the large libraries" ON)

function(zedi_unity_build target)
  if(NOT ZEDI_UNITY_BUILD)
    return()
  endif()
  cmake_parse_arguments(U "" "" "SKIP" ${ARGN})
  # Generated resource sources all define the same file-local tables.
  list(APPEND U_SKIP "/qrc_[^/]*\\.cpp$")
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  get_target_property(sources ${target} SOURCES)
  foreach(source ${sources})
    foreach(pattern ${U_SKIP})
      if(source MATCHES "${pattern}")
        set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endforeach()
endfunction()

# Precompiled headers: parsing the Qt headers takes most of a source's compile time. A few donor
# targets compile the headers in cmake/pch once and every other target reuses their PCH
# (REUSE_FROM), one PCH per set of compile flags. gcc takes a PCH only if the macros it depends on
# are defined alike, so test targets (QtTest's headers depend on the Qt modules linked) take a
# donor linked to the same modules; the donors' headers themselves depend on no such macro.
# Call zedi_precompile_headers() once all targets exist.
option(ZEDI_PRECOMPILED_HEADERS "Precompiled Qt headers shared by the targets" ON)

if(ZEDI_PRECOMPILED_HEADERS)
  find_package(Qt5 5.15 REQUIRED COMPONENTS Core Network Sql Gui Widgets)
  find_package(Qt5 COMPONENTS Test QUIET)
  set(ZEDI_PCH_DIR ${CMAKE_CURRENT_LIST_DIR}/pch)
  file(WRITE ${CMAKE_BINARY_DIR}/zedi_pch_donor.cpp "// Compiles the shared precompiled headers.\n")

  # A donor's PCH is taken only where every macro defined for the donor is defined alike, so the
  # donors link Qt5::Core (QT_CORE_LIB, -fPIC) and see the other modules' headers without their
  # QT_*_LIB macros; the test donors link exactly the modules of the tests that take them.
  function(_zedi_pch_donor name header)
    add_library(${name} STATIC ${CMAKE_BINARY_DIR}/zedi_pch_donor.cpp)
    set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF UNITY_BUILD OFF)
    target_include_directories(${name} SYSTEM PRIVATE ${Qt5Network_INCLUDE_DIRS} ${Qt5Sql_INCLUDE_DIRS}
      ${Qt5Gui_INCLUDE_DIRS} ${Qt5Widgets_INCLUDE_DIRS})
    target_link_libraries(${name} PRIVATE Qt5::Core ${ARGN})
    target_precompile_headers(${name} PRIVATE ${ZEDI_PCH_DIR}/${header})
  endfunction()

  _zedi_pch_donor(zedi-pch-core zedi_pch_core.h)
  _zedi_pch_donor(zedi-pch-gui zedi_pch_gui.h)
  # The widget plug-ins compile with hidden symbols.
  _zedi_pch_donor(zedi-pch-plugin zedi_pch_gui.h)
  set_target_properties(zedi-pch-plugin PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  if(TARGET Qt5::Test)
    # QtTest's headers select their GUI and network parts by QT_GUI_LIB, QT_WIDGETS_LIB and
    # QT_NETWORK_LIB: one donor without and one with the GUI.
    _zedi_pch_donor(zedi-pch-test-core zedi_pch_test.h Qt5::Network Qt5::Test)
    _zedi_pch_donor(zedi-pch-test-gui zedi_pch_test_gui.h Qt5::Network Qt5::Widgets Qt5::Test)
  endif()
endif()

# The targets a target's compile definitions come from: the libraries it links and, from them
# on, what they link publicly.
function(_zedi_usage_closure target out)
  set(seen "")
  get_target_property(queue ${target} LINK_LIBRARIES)
  if(NOT queue)
    set(queue "")
  endif()
  while(queue)
    list(POP_FRONT queue item)
    if(item MATCHES "^\\$<LINK_ONLY:" OR item IN_LIST seen OR NOT TARGET ${item})
      continue()
    endif()
    get_target_property(aliased ${item} ALIASED_TARGET)
    if(aliased)
      set(item ${aliased})
    endif()
    list(APPEND seen ${item})
    get_target_property(more ${item} INTERFACE_LINK_LIBRARIES)
    if(more)
      list(APPEND queue ${more})
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(_zedi_pch_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    _zedi_pch_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(zedi_precompile_headers)
  if(NOT ZEDI_PRECOMPILED_HEADERS)
    return()
  endif()
  _zedi_pch_targets(${CMAKE_SOURCE_DIR} targets)
  get_property(common_options DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY COMPILE_OPTIONS)
  foreach(target ${targets})
    if(target MATCHES "^zedi-pch-")
      continue()
    endif()
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    # Targets with flags of their own would not take a donor's PCH.
    get_target_property(options ${target} COMPILE_OPTIONS)
    get_target_property(own_pch ${target} PRECOMPILE_HEADERS)
    if(NOT "${options}" STREQUAL "${common_options}" OR own_pch)
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    if(NOT sources MATCHES "\\.cpp(;|$)")
      continue()
    endif()
    _zedi_usage_closure(${target} closure)
    get_target_property(visibility ${target} CXX_VISIBILITY_PRESET)
    if(visibility)
      set(donor zedi-pch-plugin)
    elseif(TARGET zedi-pch-test-core AND "Qt5::Test" IN_LIST closure AND "Qt5::Network" IN_LIST closure)
      if("Qt5::Widgets" IN_LIST closure)
        set(donor zedi-pch-test-gui)
      elseif("Qt5::Gui" IN_LIST closure)
        set(donor zedi-pch-gui)
      else()
        set(donor zedi-pch-test-core)
      endif()
    elseif("Qt5::Widgets" IN_LIST closure OR "Qt5::Gui" IN_LIST closure)
      set(donor zedi-pch-gui)
    else()
      set(donor zedi-pch-core)
    endif()
    target_precompile_headers(${target} REUSE_FROM ${donor})
  endforeach()
endfunction()
