# Builds tests/layers/fixture twice with the project's contivo_library and contivo_layer_checks:
# as declared, everything links; with the left library calling the right one, the program that
# links both still links (it pulls the called object in anyway), but the left library's layer
# check must fail with an undefined reference to the called function.
function(build_fixture name violation result_var output_var)
  set(dir ${WORK_DIR}/${name})
  file(REMOVE_RECURSE ${dir})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/layers/fixture -B ${dir} -G ${GENERATOR}
            -DCMAKE_CXX_COMPILER=${CXX} -DCONTIVO_ROOT=${SOURCE_DIR} -DLAYER_VIOLATION=${violation}
    RESULT_VARIABLE configured OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT configured EQUAL 0)
    message(FATAL_ERROR "configuring the ${name} fixture failed:\n${out}")
  endif()
  # Keep going after the first failure, so every target that can link does.
  if(GENERATOR MATCHES "Ninja")
    set(keep_going -k 0)
  else()
    set(keep_going -k)
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${dir} -- ${keep_going}
                  RESULT_VARIABLE built OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(${result_var} ${built} PARENT_SCOPE)
  set(${output_var} "${out}" PARENT_SCOPE)
endfunction()

build_fixture(declared OFF result output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the fixture as declared must link:\n${output}")
endif()
foreach(program program layers/layers_contivo_left layers/layers_contivo_right)
  if(NOT EXISTS ${WORK_DIR}/declared/${program})
    message(FATAL_ERROR "the fixture as declared did not build ${program}:\n${output}")
  endif()
endforeach()

build_fixture(violation ON result output)
if(result EQUAL 0)
  message(FATAL_ERROR "a call from the left library into the right one linked:\n${output}")
endif()
if(NOT output MATCHES "undefined reference to `rightFunction\\(\\)'")
  message(FATAL_ERROR "the build failed, but not with the undefined call:\n${output}")
endif()
# Only the check fails: the program that links both libraries hides the wrong direction.
if(NOT EXISTS ${WORK_DIR}/violation/program)
  message(FATAL_ERROR "the program linking both libraries should still link:\n${output}")
endif()
if(EXISTS ${WORK_DIR}/violation/layers/layers_contivo_left)
  message(FATAL_ERROR "the left library's layer check linked despite the call:\n${output}")
endif()
message(STATUS "layer check: the call to the right fails to link")
