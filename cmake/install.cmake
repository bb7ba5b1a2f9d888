# Install rules: both libraries, the public headers, a CMake package
# (find_package(polyarc) gives polyarc::polyarc and polyarc::polyarc_cpp) and a
# relocatable pkg-config file for the C library.
include(CMakePackageConfigHelpers)

set(polyarc_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/polyarc)

install(TARGETS polyarc polyarc_cpp EXPORT polyarcTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES
  ${PROJECT_SOURCE_DIR}/include/polyarc/polyarc.h
  ${PROJECT_SOURCE_DIR}/include/polyarc/polyarc.hpp
  ${PROJECT_SOURCE_DIR}/include/polyarc/region.hpp
  ${PROJECT_SOURCE_DIR}/include/polyarc/types.hpp
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/polyarc)
install(EXPORT polyarcTargets NAMESPACE polyarc:: DESTINATION ${polyarc_cmake_dir})

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/polyarcConfig.cmake.in
  ${PROJECT_BINARY_DIR}/polyarcConfig.cmake INSTALL_DESTINATION ${polyarc_cmake_dir})
# Before 1.0 a minor release may change the interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/polyarcConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/polyarcConfig.cmake ${PROJECT_BINARY_DIR}/polyarcConfigVersion.cmake
  DESTINATION ${polyarc_cmake_dir})

# polyarc.pc finds the prefix from its own location, so the installed tree
# can be moved anywhere.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(polyarc_pc_prefix "${CMAKE_INSTALL_PREFIX}")
  set(polyarc_pc_libdir "${CMAKE_INSTALL_FULL_LIBDIR}")
  set(polyarc_pc_includedir "${CMAKE_INSTALL_FULL_INCLUDEDIR}")
else()
  file(RELATIVE_PATH polyarc_pc_up "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
  string(REGEX REPLACE "/$" "" polyarc_pc_up "${polyarc_pc_up}")
  set(polyarc_pc_prefix "\${pcfiledir}/${polyarc_pc_up}")
  set(polyarc_pc_libdir "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
  set(polyarc_pc_includedir "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/polyarc.pc.in ${PROJECT_BINARY_DIR}/polyarc.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/polyarc.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
