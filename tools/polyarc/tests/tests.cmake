# Tests of the polyarc tool, included from tools/CMakeLists.txt: a GoogleTest
# program for the readers and writers, and end-to-end runs of the built tool
# (checked with Debian's python3-ezdxf and rendered with rsvg-convert).
find_package(GTest REQUIRED)
include(GoogleTest)

add_executable(tools_polyarc_parsers_test ${CMAKE_CURRENT_LIST_DIR}/parsers_test.cpp)
target_link_libraries(tools_polyarc_parsers_test PRIVATE polyarc_tool GTest::gtest GTest::gtest_main)
target_compile_options(tools_polyarc_parsers_test PRIVATE ${POLYARC_WARNINGS})
gtest_discover_tests(tools_polyarc_parsers_test TEST_PREFIX "tools_polyarc_parsers." DISCOVERY_TIMEOUT 60
                     NO_PRETTY_VALUES)

add_executable(tools_polyarc_curves_test ${CMAKE_CURRENT_LIST_DIR}/curves_test.cpp)
target_link_libraries(tools_polyarc_curves_test PRIVATE polyarc_tool GTest::gtest GTest::gtest_main)
target_compile_options(tools_polyarc_curves_test PRIVATE ${POLYARC_WARNINGS})
gtest_discover_tests(tools_polyarc_curves_test TEST_PREFIX "tools_polyarc_curves." DISCOVERY_TIMEOUT 60
                     NO_PRETTY_VALUES)

# Debian's interpreter, whose ezdxf is the Debian package.
if(NOT DEFINED Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
  set(Python3_EXECUTABLE /usr/bin/python3)
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(POLYARC_RSVG_CONVERT rsvg-convert REQUIRED)

# One ctest entry per group of end-to-end cases.
foreach(group OffsetCommand RegionOffset PocketCommand CombineCommand WeldCommand Formats SvgOutput DemoCommand Errors)
  add_test(NAME tools_polyarc_cli_${group}
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/cli_test.py --tool $<TARGET_FILE:polyarc_cli> ${group})
  set_tests_properties(tools_polyarc_cli_${group} PROPERTIES TIMEOUT 300)
endforeach()
foreach(group DxfCurves SvgInput CutOutput FitArcs Preview)
  add_test(NAME tools_polyarc_curves_${group}
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/curves_test.py --tool $<TARGET_FILE:polyarc_cli> ${group})
  set_tests_properties(tools_polyarc_curves_${group} PROPERTIES TIMEOUT 300)
endforeach()
foreach(group Selection Chaining Entities Encoding Safety Conventions Progress)
  add_test(NAME tools_polyarc_drawings_${group}
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/drawings_test.py --tool $<TARGET_FILE:polyarc_cli> ${group})
  set_tests_properties(tools_polyarc_drawings_${group} PROPERTIES TIMEOUT 300)
endforeach()

if(POLYARC_INSTALL)
  add_test(NAME tools_polyarc_installs
           COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DPREFIX=${CMAKE_CURRENT_BINARY_DIR}/install-check
                   -P ${CMAKE_CURRENT_LIST_DIR}/install_check.cmake)
endif()
