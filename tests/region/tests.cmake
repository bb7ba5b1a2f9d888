# The region tests share the scale tests' support library: exact arc
# measures, the GEOS reference and the seeded generator. The rows with 10,000
# holes are a program of their own under the ctest label "large".
set(region_dir ${CMAKE_CURRENT_LIST_DIR})
file(GLOB region_tests CONFIGURE_DEPENDS ${region_dir}/*_test.cpp)
foreach(source IN LISTS region_tests)
  get_filename_component(name ${source} NAME_WE)
  target_link_libraries(region_${name} PRIVATE polyarc_scale_support)
endforeach()

add_executable(region_large ${region_dir}/region_large.cpp)
target_link_libraries(region_large PRIVATE polyarc_scale_support GTest::gtest GTest::gtest_main)
target_compile_options(region_large PRIVATE ${POLYARC_WARNINGS})
gtest_discover_tests(region_large DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES LABELS large TIMEOUT 1500)
