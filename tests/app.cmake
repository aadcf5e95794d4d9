# The whole program as a user runs it: a random differential run against
# Python's integers, and memcheck over successes and every kind of failure.
if(Python3_Interpreter_FOUND)
  # Fewer runs under the sanitizers, where each start of the program is slower.
  if(PERMULEX_SANITIZED)
    set(e2e_random_count 200)
  else()
    set(e2e_random_count 400)
  endif()
  add_test(NAME e2e_random
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e_random.py
                   --binary $<TARGET_FILE:permulex> --count ${e2e_random_count})
endif()

# valgrind cannot run programs built with AddressSanitizer.
if(NOT PERMULEX_SANITIZED)
  find_program(VALGRIND_PROGRAM valgrind)
  if(VALGRIND_PROGRAM)
    add_test(NAME memcheck
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/memcheck.sh ${VALGRIND_PROGRAM}
                     $<TARGET_FILE:permulex>)
  endif()
endif()
