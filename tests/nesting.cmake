# Deep nesting run by the whole program under stacks of 256 KiB, 1 MiB and
# 8 MiB (setrlimit in the child, as ulimit -s does).
if(Python3_Interpreter_FOUND)
  add_test(NAME e2e_nesting
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e_nesting.py
                   --binary $<TARGET_FILE:permulex>)
endif()
