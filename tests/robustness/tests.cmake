# The memory budget test draws the inward gear from the scale corpus's shapes.
target_sources(robustness_memory_budget_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../scale/shapes_scale.cpp)
