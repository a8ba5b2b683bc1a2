# Runs one end-to-end scenario with the host program and judges it.
#   cmake -DNAME=.. -DMAKE_SCENARIOS=.. -DCHECK_SCENARIO=.. -DQUILLAR=..
#         -DWORK=<scratch dir> -DGOLDEN=<golden dir> [-DREWRITE_GOLDEN=ON]
#         -P run_scenario.cmake
# REWRITE_GOLDEN=ON makes the checker rewrite the goldens from the run; only
# update_goldens.sh sets it. The environment has no say: a golden edited by
# hand fails the test whatever variables are set.
cmake_minimum_required(VERSION 3.16)

set(generated ${WORK}/generated/${NAME})
set(run ${WORK}/run/${NAME})
set(readback ${WORK}/readback/${NAME})

execute_process(COMMAND ${MAKE_SCENARIOS} ${WORK}/generated ${NAME} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "could not generate scenario ${NAME}")
endif()

# Runs the program in a fresh copy of a folder: console.txt and status.txt
# go into the folder, as the UEFI harness leaves them.
function(run_quillar from dir args)
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir})
  file(COPY ${from}/ DESTINATION ${dir} PATTERN expect EXCLUDE)
  foreach(name IN LISTS full_disk_files)
    file(CREATE_LINK /dev/full ${dir}/${name} SYMBOLIC)
  endforeach()
  separate_arguments(argv UNIX_COMMAND "${args}")
  execute_process(COMMAND ${QUILLAR} ${argv}
    WORKING_DIRECTORY ${dir}
    OUTPUT_FILE ${dir}/console.txt
    ERROR_VARIABLE errors
    RESULT_VARIABLE status)
  if(NOT status MATCHES "^[0-9]+$")
    message(FATAL_ERROR "quillar did not run in ${dir}: ${status}")
  endif()
  file(WRITE ${dir}/status.txt "${status}\n")
  if(NOT errors STREQUAL "")
    message(FATAL_ERROR "quillar wrote to stderr in ${dir}:\n${errors}")
  endif()
endfunction()

file(STRINGS ${generated}/args args LIMIT_COUNT 1)
if(NOT args)
  set(args "")
endif()
# A full disk: the files the run writes are links to /dev/full, which opens
# but takes no byte. The links are made only here, in the run's own copy.
set(full_disk_files "")
if(EXISTS ${generated}/expect/full-disk)
  set(full_disk_files VPDInfo.txt VPDInfo2.txt VPD.bin)
endif()
run_quillar(${generated} ${run} "${args}")

set(update_option "")
if(REWRITE_GOLDEN)
  set(update_option --update-golden)
endif()
execute_process(COMMAND ${CHECK_SCENARIO} ${update_option} ${generated} ${run} ${GOLDEN}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "scenario ${NAME} failed (run folder ${run})")
endif()

# "/I /D" scenarios: a later "/D" on the written NVM shows the same fields.
if(EXISTS ${generated}/expect/readback)
  file(REMOVE_RECURSE ${readback})
  file(MAKE_DIRECTORY ${readback})
  file(COPY ${run}/ DESTINATION ${readback})
  file(REMOVE ${readback}/console.txt ${readback}/status.txt)
  run_quillar(${readback} ${readback}.tmp "/D")
  file(REMOVE_RECURSE ${readback})
  file(RENAME ${readback}.tmp ${readback})
  execute_process(COMMAND ${CHECK_SCENARIO} --readback ${run} ${readback} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "scenario ${NAME}: the record does not read back (folder ${readback})")
  endif()
endif()
