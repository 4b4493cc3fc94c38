# Runs `scripts/run-supervisor.sh paths` with BUILD_DIR absolute or relative
# to the repository (FORM) and checks that each program it would run lies in
# the build folder BUILD, written once: no repository root put in front of
# an absolute folder.
if(FORM STREQUAL "absolute")
  set(dir "${BUILD}")
  set(expected_root "${BUILD}")
else()
  file(RELATIVE_PATH dir "${ROOT}" "${BUILD}")
  set(expected_root "${ROOT}/${dir}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env BUILD_DIR=${dir} sh ${SCRIPT} paths
                WORKING_DIRECTORY /
                OUTPUT_VARIABLE out RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "run-supervisor.sh paths ended with ${status}")
endif()
set(expected "${expected_root}/supervisor/src/supervisor/halvgard-supervisor
${expected_root}/supervisor/src/supervisor/halvgard-svctl
${expected_root}/standins/halvgard-standin-product
")
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "run-supervisor.sh paths said\n${out}instead of\n${expected}")
endif()
