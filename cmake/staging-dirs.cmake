# SPDX-License-Identifier: ISC
# Run by cpack once the files are staged, before it packs them. The folders
# that lead to an installed file (usr, usr/bin, ...) are made with the
# builder's umask, not with the install's folder permissions, and the data
# archive takes their modes as they are: under umask 077 every folder in the
# package was 0700. A package's folders are 0755 whoever builds it.
file(GLOB_RECURSE dirs LIST_DIRECTORIES true ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*)
foreach(dir IN LISTS dirs)
	if(IS_DIRECTORY ${dir} AND NOT IS_SYMLINK ${dir})
		file(CHMOD ${dir} DIRECTORY_PERMISSIONS ${CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
	endif()
endforeach()
