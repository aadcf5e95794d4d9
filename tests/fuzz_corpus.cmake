# The fuzz targets' corpora as ordinary tests: each target is linked with a
# small main (fuzz/replay_main.cpp) that runs every file of its corpus
# directory through LLVMFuzzerTestOneInput. The corpora hold the seeds and
# every input that once found a fault. In the sanitizer build these run
# under AddressSanitizer and UndefinedBehaviorSanitizer like the rest.
set(PERMULEX_FUZZ_DIR ${PROJECT_SOURCE_DIR}/fuzz)
foreach(kind digits eval)
  set(sources ${PERMULEX_FUZZ_DIR}/fuzz_${kind}.cpp ${PERMULEX_FUZZ_DIR}/replay_main.cpp)
  if(kind STREQUAL "eval")
    list(APPEND sources ${PROJECT_SOURCE_DIR}/tests/support/reference_eval.cpp)
  endif()
  add_executable(fuzz_${kind}_replay ${sources})
  target_include_directories(fuzz_${kind}_replay PRIVATE ${PROJECT_SOURCE_DIR} ${GMP_INCLUDE_DIR})
  target_link_libraries(fuzz_${kind}_replay PRIVATE permulex_eval ${GMP_LIBRARY})
  add_test(NAME fuzz_corpus_${kind} COMMAND fuzz_${kind}_replay ${PERMULEX_FUZZ_DIR}/corpus/${kind})
endforeach()
