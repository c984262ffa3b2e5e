# Runs a group of the print tests' functions (QtTest takes their names on its
# command line):
#   cmake -DTEST=PROGRAM -DONLY=NAME,NAME... -P printoutgroup.cmake
#   cmake -DTEST=PROGRAM -DEXCEPT=NAME,NAME... -P printoutgroup.cmake
# ONLY runs the functions named; EXCEPT runs every function of the program but
# those. A name the program does not have fails the run, so that a renamed
# function cannot leave a group empty or run in both.
cmake_minimum_required(VERSION 3.20)
execute_process(COMMAND ${TEST} -functions OUTPUT_VARIABLE listed RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${TEST} -functions failed (${status}):\n${listed}")
endif()
# One function a line, as "name()".
string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*\\(\\)" functions "${listed}")
list(TRANSFORM functions REPLACE "\\(\\)$" "")
if(DEFINED ONLY)
    string(REPLACE "," ";" named "${ONLY}")
elseif(DEFINED EXCEPT)
    string(REPLACE "," ";" named "${EXCEPT}")
else()
    message(FATAL_ERROR "give ONLY or EXCEPT")
endif()
foreach(name IN LISTS named)
    if(NOT name IN_LIST functions)
        message(FATAL_ERROR "${TEST} has no test function ${name}; it has: ${functions}")
    endif()
endforeach()
if(DEFINED EXCEPT)
    list(REMOVE_ITEM functions ${named})
    set(named ${functions})
endif()
if(NOT named)
    message(FATAL_ERROR "no test function left to run")
endif()
execute_process(COMMAND ${TEST} ${named} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${TEST} failed (${status})")
endif()
