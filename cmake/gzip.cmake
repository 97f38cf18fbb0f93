# SPDX-License-Identifier: ISC
# gzip_file(OUT IN): OUT is IN compressed as Debian keeps documents, with no
# name or time stamp in it, so that two builds give the same bytes.
function(gzip_file out in)
	add_custom_command(OUTPUT ${out}
		COMMAND gzip -9 -n -c ${in} > ${out}
		DEPENDS ${in}
		VERBATIM)
endfunction()
