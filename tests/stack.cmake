# The whole program on small stacks: from the least one it starts on to
# 8 MiB, never a signal, and one outcome per command over repeated runs.
if(Python3_Interpreter_FOUND)
  # Fewer limits under the sanitizers, where factorial(200000) takes seconds.
  if(PERMULEX_SANITIZED)
    set(e2e_stack_quick --quick)
  endif()
  add_test(NAME e2e_stack
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e_stack.py
                   --binary $<TARGET_FILE:permulex> ${e2e_stack_quick})
endif()
