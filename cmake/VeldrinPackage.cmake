# The Debian package, made by CPack from an installation of a release build:
#   cmake -S . -B build/package -DCMAKE_BUILD_TYPE=Release -DVELDRIN_TESTS=OFF
#   cmake --build build/package && cd build/package && cpack -G DEB
# (scripts/package does this). Its library dependencies are read from the programs by
# dpkg-shlibdeps; the archiver the program runs is recommended, not required, since RAR and ACE
# are the user's to install and the program runs without any of them.
if(NOT UNIX OR CMAKE_CROSSCOMPILING)
  return()
endif()

set(VELDRIN_PACKAGE_MAINTAINER "Veldrin developers <veldrin@morvane.org>"
    CACHE STRING "Maintainer field of the Debian package")

# What Debian asks of every package besides the programs: the copyright and a changelog, both
# in the package's documentation folder, the changelog compressed.
set(doc ${CMAKE_INSTALL_DATADIR}/doc/veldrin)
install(FILES ${PROJECT_SOURCE_DIR}/resources/debian/copyright DESTINATION ${doc})
set(changelog ${CMAKE_BINARY_DIR}/debian/changelog.gz)
add_custom_command(OUTPUT ${changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/debian
  COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/resources/debian/changelog > ${changelog}
  DEPENDS ${PROJECT_SOURCE_DIR}/resources/debian/changelog)
add_custom_target(veldrin-changelog ALL DEPENDS ${changelog})
install(FILES ${changelog} DESTINATION ${doc})

set(CPACK_PACKAGE_NAME veldrin)
set(CPACK_PACKAGE_VENDOR "Veldrin developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "pack a software release into disk-sized zips")
set(CPACK_PACKAGE_DESCRIPTION
  "Veldrin prepares a software release for distribution as a set of
disk-sized archives. From a grid of release tags and two notes editors it
fills a fixed-layout NFO template and a file_id.diz template, runs an
external archiver (ARJ, RAR or ACE) to cut a source folder into volumes,
and wraps every volume with the NFO, the file_id.diz and an optional extra
file in its own numbered zip, written by its own zip writer.
.
The package holds the Qt program veldrin and the command-line front end
veldrin-cli.")
set(CPACK_PACKAGE_CONTACT ${VELDRIN_PACKAGE_MAINTAINER})
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # veldrin_0.23_amd64.deb
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS arj)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

include(CPack)
