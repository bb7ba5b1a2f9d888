# The scale corpus and the random property tests: they share one support
# library (generators, exact arc measures, the GEOS reference, judging and
# the known-failures tables). GEOS is a test-only dependency: only these test
# programs link it, never the library.
find_library(POLYARC_GEOS_C geos_c REQUIRED)
find_path(POLYARC_GEOS_INCLUDE geos_c.h REQUIRED)

set(scale_dir ${CMAKE_CURRENT_LIST_DIR})
add_library(polyarc_scale_support STATIC
  ${scale_dir}/exact_arcs.cpp ${scale_dir}/shapes_scale.cpp ${scale_dir}/geos_reference.cpp
  ${scale_dir}/judge.cpp ${scale_dir}/known_failures.cpp ${scale_dir}/corpus.cpp ${scale_dir}/random_shapes.cpp)
target_include_directories(polyarc_scale_support PUBLIC ${POLYARC_GEOS_INCLUDE})
target_link_libraries(polyarc_scale_support PUBLIC polyarc_internal ${POLYARC_GEOS_C} GTest::gtest)
target_compile_options(polyarc_scale_support PRIVATE ${POLYARC_WARNINGS})
target_compile_definitions(polyarc_scale_support PRIVATE POLYARC_SCALE_DIR="${scale_dir}")

# The *_test.cpp programs here are made by the loop in tests/CMakeLists.txt;
# they also need the support library.
file(GLOB scale_tests CONFIGURE_DEPENDS ${scale_dir}/*_test.cpp)
foreach(source IN LISTS scale_tests)
  get_filename_component(name ${source} NAME_WE)
  target_link_libraries(scale_${name} PRIVATE polyarc_scale_support)
endforeach()

# The region offset tests check random regions against the same GEOS reference.
target_link_libraries(region_region_offset_test PRIVATE polyarc_scale_support)

# The 100k rows: their own program under the ctest label "large", which the
# sanitizer and clang runs leave out (ctest -LE large).
add_executable(scale_corpus_large ${scale_dir}/corpus_large.cpp)
target_link_libraries(scale_corpus_large PRIVATE polyarc_scale_support GTest::gtest GTest::gtest_main)
target_compile_options(scale_corpus_large PRIVATE ${POLYARC_WARNINGS})
gtest_discover_tests(scale_corpus_large DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES LABELS large TIMEOUT 1500)
