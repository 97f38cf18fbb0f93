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
# The -m32 build on an x86-64 host is i386's; any other build is the host's,
# as dpkg names it (a 32-bit ARM one is armhf, not i386).
if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|i.86)$")
	set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)
endif()
# cpack --config CPackSourceConfig.cmake makes a source tarball of the tree
# as it stands; README makes the release with git archive, which takes only
# what is committed. Either way no build output goes in.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME llamadas-${PROJECT_VERSION})
set(CPACK_SOURCE_IGNORE_FILES "/build/" "/\\\\.git/" "\\\\.swp$")
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/staging-dirs.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/deb-members.cmake)
# The time that the package's files carry, so that two builds of one commit
# give the same bytes: SOURCE_DATE_EPOCH where the caller set it, else the
# last commit's time, from git in a checkout or, in a release tarball, from
# the file that git archive filled in.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
	set(source_date_epoch $ENV{SOURCE_DATE_EPOCH})
else()
	file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/source-date-epoch source_date_epoch
		REGEX "^[0-9]+$" LIMIT_COUNT 1)
	if(NOT source_date_epoch)
		execute_process(COMMAND git log -1 --format=%ct
			WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
			OUTPUT_VARIABLE source_date_epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
	endif()
endif()
# cpack reads this file when it runs, and the DEB generator takes the time
# from the environment.
if(source_date_epoch)
	set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackSourceDateEpoch.cmake)
	file(WRITE ${CPACK_PROJECT_CONFIG_FILE}
		"if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})\n\tset(ENV{SOURCE_DATE_EPOCH} ${source_date_epoch})\nendif()\n")
endif()
include(CPack)
