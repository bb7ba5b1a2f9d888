# Cross-build for 32-bit Windows:
#   cmake -S . -B build-win32 --toolchain cmake/mingw-i686.cmake
set(POLYARC_MINGW_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
