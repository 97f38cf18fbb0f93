# SPDX-License-Identifier: ISC
# Run by cpack once it has made the package. CPack gives the members of the
# .deb's ar archive the modes that the builder's umask left on its own
# temporary files, so a package made under umask 0002 differed from one made
# under 0022. GNU ar's deterministic mode writes each member as dpkg-deb
# does, mode 0644 and owner root, with the time 0.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
	if(NOT deb MATCHES "\\.deb$")
		continue()
	endif()
	set(dir ${deb}.members)
	file(REMOVE_RECURSE ${dir})
	file(MAKE_DIRECTORY ${dir})
	execute_process(COMMAND ar x ${deb} WORKING_DIRECTORY ${dir} COMMAND_ERROR_IS_FATAL ANY)
	file(GLOB members RELATIVE ${dir} ${dir}/control.tar.* ${dir}/data.tar.*)
	execute_process(COMMAND ar rcD ${deb}.new debian-binary ${members}
		WORKING_DIRECTORY ${dir} COMMAND_ERROR_IS_FATAL ANY)
	file(RENAME ${deb}.new ${deb})
	file(REMOVE_RECURSE ${dir})
endforeach()
