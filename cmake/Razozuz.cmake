# One static library per source folder: every .cpp below the folder is part of it, so adding a
# file never means editing a CMakeLists. Platform folders other than linux/ are left out here.
function(razozuz_library name dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp")
  list(FILTER sources EXCLUDE REGEX "/windows/")
  if(NOT sources)
    set(stub "${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp")
    file(WRITE "${stub}" "")
    set(sources "${stub}")
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# A test program per test folder (tests/<label>/<area>), its cases discovered by CTest and
# labelled with the folder's label (unit, integration, e2e).
function(razozuz_test_folder label area)
  cmake_parse_arguments(ARG "" "TIMEOUT" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${label}/${area}/*.cpp")
  if(NOT sources)
    return()
  endif()
  string(REPLACE "/" "_" area_name "${area}")
  set(target "${label}_${area_name}")
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE razozuz_testsupport ${ARG_DEPS} GTest::gtest_main GTest::gmock)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${label}" TIMEOUT ${ARG_TIMEOUT})
endfunction()
