# The sanitizer lane on a small project of its own (cmake/sanitizecheck): a test that passes
# starts a program with its standard descriptors closed; whatever fault that program has, the
# lane (scripts/sanitizerlane.sh) must fail, say why, show the report it could read, and the
# program must end with the lane's own status, never one a tool uses. A program without a fault
# leaves the lane green, and so does one of which the sanitizers only warn.
#
# PART=started: the reports in the lane's folder, or sent where the lane cannot read them.
# PART=unwritable: the lane's folder on a full file system (a tmpfs mounted here; skipped where
# mounting is refused).
#
#   cmake -DPART=<started|unwritable> -DSOURCE=<cmake/sanitizecheck>
#         -DLANE=<scripts/sanitizerlane.sh> -DWORK=<scratch folder> -DGENERATOR=<generator>
#         -DCXX=<C++ compiler> -P sanitizecheck_test.cmake

cmake_minimum_required(VERSION 3.25)
set(build "${WORK}/sanitizecheck-${PART}")
set(folder "${build}-reports")
if(IS_DIRECTORY "${folder}")
  execute_process(COMMAND umount "${folder}" OUTPUT_QUIET ERROR_QUIET)  # a run that was killed
endif()
file(REMOVE_RECURSE "${build}" "${folder}")
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${build}" -G "${GENERATOR}"
                        "-DCMAKE_CXX_COMPILER=${CXX}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the small project did not configure:\n${out}${err}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${build}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the small project did not build:\n${out}${err}")
endif()

# Runs the lane with the environment `lane_env` (NAME=value...) on the command that follows, and
# appends to `failures` what is wrong: a lane that passed, or failed without saying each of
# `said` ("" for none: the lane must pass, and say each of `passed_saying`), or a started program
# that did not end with `status`.
function(lane_case what status said passed_saying lane_env)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env ${lane_env} "${LANE}" ${ARGN}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(wrong "")
  if(said STREQUAL "")
    if(NOT rc EQUAL 0)
      set(wrong "the lane failed")
    endif()
    foreach(text IN LISTS passed_saying)
      string(FIND "${err}" "${text}" at)
      if(at EQUAL -1)
        string(APPEND wrong " without saying \"${text}\"")
      endif()
    endforeach()
  elseif(rc EQUAL 0)
    set(wrong "the lane passed")
  else()
    foreach(text IN LISTS said)
      if(NOT err MATCHES "${text}")
        string(APPEND wrong " the lane failed without saying \"${text}\"")
      endif()
    endforeach()
  endif()
  if(NOT out STREQUAL "status ${status}\n")
    string(APPEND wrong " the program did not end with status ${status}")
  endif()
  if(NOT wrong STREQUAL "")
    set(failures "${failures}${what}: ${wrong}:\n${out}${err}\n" PARENT_SCOPE)
  endif()
endfunction()

set(failures "")
set(run "${build}/starter" "${build}/faulty")
set(ended "program [0-9]+ was ended by the sanitizers")
set(unread "${ended}, and no report of it could be read")
if(PART STREQUAL "started")
  lane_case("a signed overflow" 86 "reported \\(ubsan\\.;runtime error: signed integer overflow;${ended}" "" ""
            ${run} overflow)
  lane_case("a use after free" 86 "reported \\(asan\\.;ERROR: AddressSanitizer: heap-use-after-free;${ended}" "" ""
            ${run} freed)
  lane_case("no fault" 0 "" "" "" ${run} none)
  lane_case("a warning alone" 0 "" "the sanitizers warned (asan." "" ${run} clone)
  # A test that sends its program's reports to the standard error it then closes.
  lane_case("a use after free reported to a closed standard error" 86 "${unread}" "" ""
            "${CMAKE_COMMAND}" -E env ASAN_OPTIONS=exitcode=86 UBSAN_OPTIONS=exitcode=86 ${run} freed)
else()
  file(MAKE_DIRECTORY "${folder}")
  # mount options | fill | case | fault | status | what the lane must say...
  set(mounts "size=16k|fill|no free block|freed|86|asan\\.[0-9]+ is empty: they could not write it|${unread}"
             "size=16k|fill|no free block|overflow|86|ubsan\\.[0-9]+ is empty: they could not write it|${unread}"
             "size=16k|fill|no free block|none|0|"
             # the root and the lane's folder take the two nodes
             "size=16k,nr_inodes=2||no free node|freed|86|folder of the sanitizers' reports takes no new file")
  foreach(mount IN LISTS mounts)
    string(REPLACE "|" ";" mount "${mount}")
    list(GET mount 0 options)
    list(GET mount 1 fill)
    list(GET mount 2 what)
    list(GET mount 3 fault)
    list(GET mount 4 status)
    list(SUBLIST mount 5 -1 said)
    execute_process(COMMAND mount -t tmpfs -o ${options} gn-lane-check "${folder}"
                    RESULT_VARIABLE rc ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
      message("skipped: no file system can be mounted for the lane's reports: ${err}")
      file(REMOVE_RECURSE "${build}" "${folder}")
      return()
    endif()
    if(fill)
      execute_process(COMMAND "${CMAKE_COMMAND}" -E env LC_ALL=C dd if=/dev/zero "of=${folder}/fill" bs=4096
                      ERROR_VARIABLE err)
      if(NOT err MATCHES "No space left")
        string(APPEND failures "the lane's file system was not filled: ${err}\n")
      endif()
    endif()
    lane_case("${fault} with a report folder with ${what}" ${status} "${said}" "" "TMPDIR=${folder}"
              ${run} ${fault})
    execute_process(COMMAND umount "${folder}" RESULT_VARIABLE rc ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "cannot unmount ${folder}: ${err}")
    endif()
  endforeach()
endif()
if(NOT failures STREQUAL "")
  message(FATAL_ERROR "${failures}")
endif()
file(REMOVE_RECURSE "${build}" "${folder}")
