# SPDX-License-Identifier: ISC
# cpack -G DEB in a build folder makes a Debian package of the seven programs
# and their pages.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME llamadas)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small programs that show files, pipes and processes at work")
# Debian wants the extended description in lines of at most 80 columns.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
	"Seven command-line programs, each a short straight sequence of system"
	"calls: an integer array written with write(2) (graba) and through a shared"
	"mapping (escribe) and read through a mapping (lee), two FIFOs watched with"
	"select(2) (vigila), a file offset shared across fork(2) (hereda), a file"
	"with a hole (hole) and a directory's inode numbers (inodos).")
set(CPACK_PACKAGE_CONTACT "llamadas maintainers <maintainers@users.noreply.c-seed-6cc6cb89.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
	set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)
endif()
# cpack --config CPackSourceConfig.cmake makes a source tarball of the tree
# as it stands; README makes the release with git archive, which takes only
# what is committed. Either way no build output goes in.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME llamadas-${PROJECT_VERSION})
set(CPACK_SOURCE_IGNORE_FILES "/build/" "/\\\\.git/" "\\\\.swp$")
include(CPack)
