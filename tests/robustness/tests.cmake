# The hostile-shape rows reuse the scale corpus's gear and comb generators.
target_sources(robustness_hostile_shapes_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../scale/shapes_scale.cpp)
