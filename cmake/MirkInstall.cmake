# Install rules and packages: the library with its public headers, the two
# commands, the CMake package (mirk::mirk), the pkg-config file, the file
# grammars and the man pages; cpack builds a Debian package of the same.
include(CMakePackageConfigHelpers)

# Headers that are steps of the library's own code: never installed, and
# never included by a public header (the consumer test compiles every
# installed header on its own). Each says so in its first line.
set(MIRK_INTERNAL_HEADERS
  Common/Parallel.h
  Common/Raise.h
  FileHandler/ConnectionLayerReader.h
  FileHandler/ReaderBudget.h
  MembershipFunctions/Internal.h
  NeuralNets/DataRecall.h
  NeuralNets/DoublePairs.h
  NeuralNets/RowsRecall.h
  NeuralNets/TBlockRecall.h
  Training/FlatMirk.h
  Training/Objective.h
  Training/Optimisers.h
  Training/TargetScale.h)

# Consumers include them as the library's sources do, e.g.
# "Mirk/TMirk.h", with P/include/mirk on the include path.
list(TRANSFORM MIRK_FOLDERS PREPEND ${PROJECT_SOURCE_DIR}/ OUTPUT_VARIABLE MIRK_HEADER_GLOBS)
list(TRANSFORM MIRK_HEADER_GLOBS APPEND /*.h)
file(GLOB_RECURSE MIRK_HEADERS RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS ${MIRK_HEADER_GLOBS})
list(REMOVE_ITEM MIRK_HEADERS ${MIRK_INTERNAL_HEADERS})
foreach(header ${MIRK_HEADERS})
  get_filename_component(dir ${header} DIRECTORY)
  install(FILES ${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/mirk/${dir} COMPONENT dev)
endforeach()

install(TARGETS mirk EXPORT mirkTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS Tagwright DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET mirk_cli)
  install(TARGETS mirk_cli DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

set(MIRK_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/mirk)
install(EXPORT mirkTargets NAMESPACE mirk:: DESTINATION ${MIRK_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/mirkConfig.cmake.in
  ${PROJECT_BINARY_DIR}/mirkConfig.cmake INSTALL_DESTINATION ${MIRK_CMAKE_DIR})
# 0.x: a new minor version may change the interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/mirkConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/mirkConfig.cmake ${PROJECT_BINARY_DIR}/mirkConfigVersion.cmake
  DESTINATION ${MIRK_CMAKE_DIR})

# Relocatable: the prefix is found from where the file lies.
file(RELATIVE_PATH MIRK_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" MIRK_PC_TO_PREFIX "${MIRK_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/mirk.pc.in ${PROJECT_BINARY_DIR}/mirk.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/mirk.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

file(GLOB MIRK_GRAMMARS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/doc/*.md)
install(FILES ${MIRK_GRAMMARS} DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/man/Tagwright.1 ${PROJECT_SOURCE_DIR}/man/mirk.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# cpack -G DEB in the build folder. Tagwright and the library need only
# libc and libstdc++; the mirk command's CLI11 is compiled in.
set(CPACK_PACKAGE_NAME mirk)
set(MIRK_MAINTAINER "mirk maintainers <maintainers@users.noreply.c-seed-603786ef.example>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_VENDOR "mirk maintainers")
set(CPACK_PACKAGE_CONTACT "${MIRK_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MIRK_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
