# Run by cpack after it has installed the components into its staging tree and
# before it builds the packages: strips the program, the shared library and
# the static libraries
# as Debian's dh_strip does, dropping the symbols the program does not need,
# debug information, and the compiler's .comment and .note sections.
find_program(strip_tool NAMES strip REQUIRED)
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(file ${staged})
  if(IS_SYMLINK ${file})
    continue()
  endif()
  if(file MATCHES "/bin/[^/]+$" OR file MATCHES "/lib[^/]*\\.so\\.[0-9.]+$")
    set(options --remove-section=.comment --remove-section=.note --strip-unneeded)
  elseif(file MATCHES "\\.a$")
    set(options --strip-debug --remove-section=.comment --remove-section=.note
                --enable-deterministic-archives)
  else()
    continue()
  endif()
  execute_process(COMMAND ${strip_tool} ${options} ${file} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "strip failed on ${file}")
  endif()
endforeach()
