# Installs the build into a scratch prefix and checks that the polyarc
# program is installed and runs there.
# Usage: cmake -DBUILD_DIR=... -DPREFIX=... -P install_check.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
execute_process(COMMAND ${PREFIX}/bin/polyarc --version RESULT_VARIABLE status OUTPUT_VARIABLE version)
if(NOT status EQUAL 0 OR NOT version MATCHES "^polyarc [0-9]")
  message(FATAL_ERROR "the installed ${PREFIX}/bin/polyarc does not run: ${status} ${version}")
endif()
file(REMOVE_RECURSE ${PREFIX})
