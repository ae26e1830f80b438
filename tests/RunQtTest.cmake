# cmake -DTIMEOUT=<seconds> [-DLOCALE=<locale>] [-DTIME_ZONE=<zone>]
#       -P RunQtTest.cmake [<emulator...>] <test program>
#
# Runs a Qt Test program for CTest and tells CTest how it went: its output as
# it wrote it, then a failure when it failed; when it passed with skipped
# functions (Qt's "SKIP   : " lines, counted in its "Totals:" line), or ran
# under a LOCALE or TIME_ZONE this machine lacks (the C library then falls
# back to C or UTC without a word), each skip again and the line
# "[ofertis] skipped", which the test's SKIP_REGULAR_EXPRESSION turns into
# "Skipped" in CTest's summary. A program that failed is reported as failed,
# whatever it skipped.

# Everything after the script's own path is the command.
set(command)
set(script_at -1)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE 1 ${last})
    if(script_at GREATER_EQUAL 0 AND i GREATER script_at)
        list(APPEND command "${CMAKE_ARGV${i}}")
    elseif(script_at LESS 0 AND CMAKE_ARGV${i} STREQUAL "-P")
        math(EXPR script_at "${i} + 1")
    endif()
endforeach()
if(NOT command)
    message(FATAL_ERROR "RunQtTest.cmake: no test program given")
endif()
if(NOT TIMEOUT)
    set(TIMEOUT 290)
endif()

# Both streams in one variable: merged in the order they were written.
execute_process(COMMAND ${command} RESULT_VARIABLE status OUTPUT_VARIABLE output
                ERROR_VARIABLE output TIMEOUT ${TIMEOUT})
message(NOTICE "${output}")

if(NOT status STREQUAL "0")
    message(FATAL_ERROR "[ofertis] failed: ${status}")
endif()
# The program's own totals are its last "Totals:" line (a child's may come
# before it).
string(REGEX MATCHALL "Totals: [0-9]+ passed, [0-9]+ failed, [0-9]+ skipped" totals "${output}")
set(skipped 0)
if(totals)
    list(GET totals -1 totals)
    string(REGEX REPLACE ".* ([0-9]+) skipped" "\\1" skipped "${totals}")
endif()
# (Semicolons would split CMake's list of them.)
string(REPLACE ";" "," plain "${output}")
string(REGEX MATCHALL "SKIP   : [^\n]*" skips "${plain}")
if(NOT skipped GREATER 0)
    set(skips)
elseif(NOT skips)
    set(skips "SKIP   : ${skipped} skipped (see the output above)")
endif()

# The locale and the time zone the run is under: on a machine without them,
# the run proves nothing about them.
if(LOCALE AND CMAKE_HOST_UNIX)
    execute_process(COMMAND locale -a OUTPUT_VARIABLE locales RESULT_VARIABLE listed
                    ERROR_QUIET)
    string(REGEX REPLACE "\\.[Uu][Tt][Ff]-?8$" ".utf8" wanted "${LOCALE}")
    string(TOLOWER "${locales}" locales)
    string(TOLOWER "${wanted}" wanted)
    if(NOT listed STREQUAL "0" OR NOT locales MATCHES "(^|\n)${wanted}(\n|$)")
        list(APPEND skips "SKIP   : the locale ${LOCALE} is not generated on this machine \
(scripts/test generates it): this run was under the C locale")
    endif()
endif()
if(TIME_ZONE AND CMAKE_HOST_UNIX AND NOT EXISTS "/usr/share/zoneinfo/${TIME_ZONE}")
    list(APPEND skips "SKIP   : the time zone ${TIME_ZONE} is not installed on this machine \
(tzdata): this run was under UTC")
endif()

if(skips)
    list(JOIN skips "\n" skips)
    message(NOTICE "${skips}\n[ofertis] skipped")
endif()
