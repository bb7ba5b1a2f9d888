# The hostile-shape rows, the memory budget, thread-count and concurrency
# tests reuse the scale corpus's generators (gear, comb, spiral).
target_sources(robustness_hostile_shapes_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../scale/shapes_scale.cpp)
target_sources(robustness_memory_budget_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../scale/shapes_scale.cpp)
target_sources(robustness_thread_count_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../scale/shapes_scale.cpp)
target_sources(robustness_concurrency_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../scale/shapes_scale.cpp)
