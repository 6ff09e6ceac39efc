# Run as a script (cmake -P) at build time: writes the README that is
# installed, README.md without the parts marked as the source tree's own
# (building, the scripts, the layout of the sources), which an installed
# Karvo has none of.
#   README_SOURCE  README.md of the sources
#   README_OUTPUT  the README to install
cmake_minimum_required(VERSION 3.20)
file(READ "${README_SOURCE}" text)
set(start_marker "<!-- source tree only -->\n")
set(end_marker "<!-- end of source tree only -->\n")
string(LENGTH "${end_marker}" end_length)
while(TRUE)
  string(FIND "${text}" "${start_marker}" start)
  if(start EQUAL -1)
    break()
  endif()
  string(FIND "${text}" "${end_marker}" end)
  if(end LESS start)
    message(FATAL_ERROR "${README_SOURCE}: a part marked as the source tree's own has no end")
  endif()
  math(EXPR after "${end} + ${end_length}")
  string(SUBSTRING "${text}" 0 ${start} before_part)
  string(SUBSTRING "${text}" ${after} -1 after_part)
  set(text "${before_part}${after_part}")
endwhile()
string(FIND "${text}" "source tree only -->" stray)
if(NOT stray EQUAL -1)
  message(FATAL_ERROR "${README_SOURCE}: an end of a part marked as the source tree's own has no start")
endif()
file(WRITE "${README_OUTPUT}.new" "${text}")
file(RENAME "${README_OUTPUT}.new" "${README_OUTPUT}")
