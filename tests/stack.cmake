# The whole program on small stacks: from the least one it starts on to
# 8 MiB, never a signal, and one outcome per command over repeated runs.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME e2e_stack
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e_stack.py
                   --binary $<TARGET_FILE:permulex>)
endif()
