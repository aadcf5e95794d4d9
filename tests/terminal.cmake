# Standard output through a non-blocking pipe with a slow reader, and the
# progress line on a pseudo-terminal.
if(Python3_Interpreter_FOUND)
  add_test(NAME e2e_terminal
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e_terminal.py
                   --binary $<TARGET_FILE:permulex>)
endif()
