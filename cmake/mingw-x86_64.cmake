# Cross-build for 64-bit Windows:
#   cmake -S . -B build-win64 --toolchain cmake/mingw-x86_64.cmake
set(POLYARC_MINGW_ARCH x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
