# The hostile-shape rows and the memory budget test reuse the scale corpus's
# gear and comb generators.
target_sources(robustness_hostile_shapes_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../scale/shapes_scale.cpp)
target_sources(robustness_memory_budget_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../scale/shapes_scale.cpp)
