# Run as a script by the format-check target: every C++ source and header under src/, tests/,
# bench/ and fuzz/ must already be formatted as .clang-format says. The files are looked up when
# the check runs, so a file added since the last configure is checked too.
#   cmake -DCLANG_FORMAT=<program> -DSOURCE_DIR=<project> -P FormatCheck.cmake
if(NOT CLANG_FORMAT)
  message(FATAL_ERROR "format-check: clang-format 14 was not found (scripts/deps installs it)")
endif()
execute_process(COMMAND ${CLANG_FORMAT} --version OUTPUT_VARIABLE version_text)
if(NOT version_text MATCHES "clang-format version 14\\.")
  message(FATAL_ERROR "format-check: ${CLANG_FORMAT} is not clang-format 14: ${version_text}")
endif()
set(files)
foreach(dir src tests bench fuzz)
  file(GLOB_RECURSE found ${SOURCE_DIR}/${dir}/*.cpp ${SOURCE_DIR}/${dir}/*.h)
  list(APPEND files ${found})
endforeach()
list(SORT files)
execute_process(COMMAND ${CLANG_FORMAT} --dry-run -Werror ${files}
                WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "format-check: the files above are not formatted; run "
                      "clang-format-14 -i on them")
endif()
list(LENGTH files count)
message(STATUS "format-check: ${count} files formatted")
