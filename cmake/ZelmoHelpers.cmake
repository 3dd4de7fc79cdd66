# zelmo_library(NAME [UI] [EXCLUDE dir...] LIBS ...)
# Builds a static library from every .cpp below the calling folder.
# Sources under a "ui/" subfolder are left out: they go into NAME_ui (see
# zelmo_ui_library), so that services link no widget.
function(zelmo_library name)
  cmake_parse_arguments(ARG "" "" "LIBS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER srcs EXCLUDE REGEX "/ui/")
  list(FILTER srcs EXCLUDE REGEX "/fuzz/")
  foreach(ex ${ARG_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "/${ex}/")
  endforeach()
  if(NOT srcs)
    # A subsystem whose first code has not landed yet is an interface
    # library, so that targets can already name it.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_LIBS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# zelmo_ui_library(NAME [EXCLUDE file...] LIBS ...): the windows of a
# subsystem, from its ui/ folder (less the files under ui/ named in EXCLUDE).
function(zelmo_ui_library name)
  cmake_parse_arguments(ARG "" "" "LIBS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.qrc)
  foreach(ex ${ARG_EXCLUDE})
    list(REMOVE_ITEM srcs ${CMAKE_CURRENT_SOURCE_DIR}/ui/${ex})
  endforeach()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS} Qt6::Widgets)
endfunction()

# zelmo_test_suite(NAME DIR dir LIBS ...)
# One GoogleTest executable from every *_test.cpp below DIR, registered with
# CTest under a pinned locale and the offscreen Qt platform. Tests that need
# the database read ZELMO_TEST_PG* from the environment (scripts/test.sh).
function(zelmo_test_suite name)
  cmake_parse_arguments(ARG "" "DIR" "LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${ARG_DIR}/*_test.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE zelmo_testsupport ${ARG_LIBS} GTest::gtest)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${ZELMO_BIN_DIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "LC_ALL=C.UTF-8;QT_QPA_PLATFORM=offscreen;ZELMO_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()

include(GoogleTest)
