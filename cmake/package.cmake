# The Debian package of everything installed: `cpack -G DEB` in a Release
# build (the tool, the component for other programs, the desktop files).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME alphamask)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "alphamask maintainers <maintainers@users.noreply.c-seed-99dd572c.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "alpha channel of PNG images as grey BMP masks")
set(CPACK_PACKAGE_DESCRIPTION
  "alphamask loads a PNG image, shows it and saves its alpha channel as a grey-scale BMP mask; alphamask-batch does the same for many files from the command line. The package also holds the PNG image component the tool stands on (libpngimage, with its headers, a CMake package and a pkg-config file).")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# The libraries the programs link are found by dpkg-shlibdeps; what they
# load at run time is named here: Qt's display platform plugins and the
# font the windows use.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-dejavu-core")
# Building against the component needs the zlib and libjpeg headers, and
# ISA-L's and libdeflate's libraries where the component uses them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "zlib1g-dev, libjpeg-dev")
if(ALPHAMASK_ISAL)
  string(APPEND CPACK_DEBIAN_PACKAGE_RECOMMENDS ", libisal-dev")
endif()
if(ALPHAMASK_LIBDEFLATE)
  string(APPEND CPACK_DEBIAN_PACKAGE_RECOMMENDS ", libdeflate-dev")
endif()
include(CPack)
