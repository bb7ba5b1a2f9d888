# Windows (PE) specifics of the shared library polyarc.dll: the .def file and
# the export macro decide the exports (the ELF version script does not apply);
# a version resource carries the library's version.
enable_language(RC)
configure_file(${PROJECT_SOURCE_DIR}/src/api/polyarc.rc.in ${PROJECT_BINARY_DIR}/polyarc.rc @ONLY)
target_sources(polyarc PRIVATE ${PROJECT_SOURCE_DIR}/src/api/polyarc.def ${PROJECT_BINARY_DIR}/polyarc.rc)
set_target_properties(polyarc PROPERTIES LINK_DEPENDS ${PROJECT_SOURCE_DIR}/src/api/polyarc.def)
if(MINGW)
  # The DLL is named polyarc.dll, not libpolyarc.dll, as hosts load it. A
  # fully static link leaves only Windows system DLLs among its imports:
  # -static-libgcc -static-libstdc++ alone would still import libwinpthread-1.dll.
  set_target_properties(polyarc PROPERTIES PREFIX "" IMPORT_PREFIX "lib")
  target_link_options(polyarc PRIVATE -static "LINKER:--no-undefined")
endif()
