# contivo_library(name sources...): one static library per subsystem folder. Each folder then
# declares the libraries it uses with target_link_libraries, only folders to its left; whoever
# links a library gets those in the right order. The library is registered in CONTIVO_LIBS for
# the layer check below.
function(contivo_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_compile_definitions(${name} PRIVATE QT_NO_CAST_FROM_ASCII)
  set_property(GLOBAL APPEND PROPERTY CONTIVO_LIBS ${name})
endfunction()

# contivo_layer_checks(): one small program per library that links every object of the library
# (whole archive) followed by the libraries it declares. A call into a folder to the right, or
# into a library the folder does not declare, is then an undefined reference and fails the
# build, whether or not some executable happens to pull the missing object in for another reason.
function(contivo_layer_checks)
  get_property(libs GLOBAL PROPERTY CONTIVO_LIBS)
  foreach(lib IN LISTS libs)
    add_executable(layers_${lib} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/LayerCheck.cpp)
    set_target_properties(layers_${lib} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/layers
                          AUTOMOC OFF)
    target_link_libraries(layers_${lib} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
  endforeach()
endfunction()

# contivo_test(name sources... [OWN_MAIN] [LIBS libs...]): one GoogleTest program per folder,
# run through ctest with the offscreen Qt platform. OWN_MAIN: the sources bring their own main()
# (a test of the program's own application object).
function(contivo_test name)
  cmake_parse_arguments(T "OWN_MAIN" "" "LIBS" ${ARGN})
  if(T_OWN_MAIN)
    add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  else()
    add_executable(${name} ${T_UNPARSED_ARGUMENTS} ${CMAKE_SOURCE_DIR}/tests/test_main.cpp)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock Qt6::Test Qt6::Widgets)
  target_compile_definitions(${name} PRIVATE
    CONTIVO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    CONTIVO_APPDIR="${CONTIVO_APPDIR}"
    CONTIVO_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures")
  add_dependencies(${name} contivo_resources)
  add_test(NAME ${name} COMMAND ${name})
  # LeakSanitizer is on: a leak of ours fails the test. Only Qt's and the system libraries' own
  # leaks are suppressed (tests/lsan.supp); the programs a test starts inherit the same options.
  set_tests_properties(${name} PROPERTIES ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=1;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
    TIMEOUT 900)
endfunction()

# contivo_bench(name sources... [LIBS libs...]): a Google Benchmark program in build/bench.
function(contivo_bench name)
  cmake_parse_arguments(B "" "" "LIBS" ${ARGN})
  add_executable(${name} ${B_UNPARSED_ARGUMENTS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark Qt6::Widgets)
  target_compile_definitions(${name} PRIVATE CONTIVO_APPDIR="${CONTIVO_APPDIR}")
endfunction()

# contivo_fuzz(name sources... [LIBS libs...]): a libFuzzer target in build/fuzz.
function(contivo_fuzz name)
  cmake_parse_arguments(F "" "" "LIBS" ${ARGN})
  add_executable(${name} ${F_UNPARSED_ARGUMENTS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${F_LIBS} Qt6::Core)
endfunction()
