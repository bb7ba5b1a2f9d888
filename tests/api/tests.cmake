# Tests of the C boundary that are not GoogleTest programs: a test written in
# C against the shared library, and the check of its exported symbols.
add_executable(api_c_header_test ${CMAKE_CURRENT_LIST_DIR}/c_header_test.c)
target_link_libraries(api_c_header_test PRIVATE polyarc m)
set_target_properties(api_c_header_test PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
target_compile_options(api_c_header_test PRIVATE ${POLYARC_WARNINGS})
add_test(NAME api_c_header_test COMMAND api_c_header_test)

add_test(NAME api_exported_symbols COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/exported_symbols.sh $<TARGET_FILE:polyarc>)
