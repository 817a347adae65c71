# Installs the PNG component for other programs: its public headers and the
# toolkit and gdi headers they include (under include/alphamask, so that
# "png/pngimage.h" is found with one -I), the three libraries (static, or
# shared with BUILD_SHARED_LIBS=ON), the CMake package pngimage
# (find_package(pngimage CONFIG) gives pngimage::pngimage) and the
# pkg-config file pngimage.pc.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ALPHAMASK_INSTALL_INCLUDEDIR include/alphamask)
set(PNGIMAGE_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/pngimage)

# A shared build gives each library a soname (libpngimage.so.1 for 1.x);
# pngimage and toolkit find the libraries they need beside themselves, in
# any prefix.
set_target_properties(gdi toolkit pngimage PROPERTIES
  VERSION ${PROJECT_VERSION}
  SOVERSION ${PROJECT_VERSION_MAJOR}
  INSTALL_RPATH "$ORIGIN")

# What png/pngimage.h includes, transitively, and the other two public
# headers; png's internal headers stay inside.
set(PNGIMAGE_INSTALLED_HEADERS
  gdi/wingdi.h
  toolkit/classes.h
  toolkit/graphics.h
  toolkit/sysutils.h
  png/core/format.h
  png/pngimage.h
  png/pnglang.h
  png/pngzlib.h)
foreach(header ${PNGIMAGE_INSTALLED_HEADERS})
  get_filename_component(folder ${header} DIRECTORY)
  install(FILES ${PROJECT_SOURCE_DIR}/${header} DESTINATION ${ALPHAMASK_INSTALL_INCLUDEDIR}/${folder})
endforeach()

install(TARGETS pngimage toolkit gdi
  EXPORT pngimage-targets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The CMake package: pngimage::pngimage, pngimage::toolkit, pngimage::gdi.
install(EXPORT pngimage-targets NAMESPACE pngimage:: DESTINATION ${PNGIMAGE_CMAKEDIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/pngimage-config.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/pngimage-config.cmake
  INSTALL_DESTINATION ${PNGIMAGE_CMAKEDIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/pngimage-config-version.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/pngimage-config.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/pngimage-config-version.cmake
        DESTINATION ${PNGIMAGE_CMAKEDIR})

# The pkg-config file, relocatable: its prefix is found from where it lies.
# Static libraries need zlib and libjpeg on every link; shared ones carry
# libjpeg themselves, and zlib stays public for png/pngzlib.h.
set(PNGIMAGE_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH PNGIMAGE_PC_PREFIX /prefix/${PNGIMAGE_PC_DIR} /prefix)
string(REGEX REPLACE "/$" "" PNGIMAGE_PC_PREFIX ${PNGIMAGE_PC_PREFIX})  # "../.."
if(BUILD_SHARED_LIBS)
  set(PNGIMAGE_PC_REQUIRES "zlib")
  set(PNGIMAGE_PC_REQUIRES_PRIVATE "libjpeg")
else()
  set(PNGIMAGE_PC_REQUIRES "zlib libjpeg")
  set(PNGIMAGE_PC_REQUIRES_PRIVATE "")
endif()
# The optional libraries the component was built with: private to a shared
# library, needed on every link of a static one.
set(PNGIMAGE_PC_OPTIONAL "")
if(ALPHAMASK_ISAL)
  string(APPEND PNGIMAGE_PC_OPTIONAL " libisal")
endif()
if(ALPHAMASK_LIBDEFLATE)
  string(APPEND PNGIMAGE_PC_OPTIONAL " libdeflate")
endif()
if(BUILD_SHARED_LIBS)
  string(APPEND PNGIMAGE_PC_REQUIRES_PRIVATE "${PNGIMAGE_PC_OPTIONAL}")
else()
  string(APPEND PNGIMAGE_PC_REQUIRES "${PNGIMAGE_PC_OPTIONAL}")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/pngimage.pc.in ${CMAKE_CURRENT_BINARY_DIR}/pngimage.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/pngimage.pc DESTINATION ${PNGIMAGE_PC_DIR})
