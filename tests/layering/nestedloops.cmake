# Fails when src/ spins an event loop of its own or handles pending events
# on the spot. Every wait of the program is a step of the application's one
# loop; a loop inside a slot would let the slots of a window run again before
# the first has returned.
#   cmake -DSOURCE_DIR=<src> -P nestedloops.cmake
cmake_policy(SET CMP0007 NEW)
file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
set(found "")
foreach(file IN LISTS files)
  file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "QEventLoop|processEvents")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    # A semicolon would split the line into list items.
    string(REPLACE ";" "," line "${line}")
    list(APPEND found "${file}: ${line}")
  endforeach()
endforeach()
if(found)
  list(JOIN found "\n  " text)
  message(FATAL_ERROR "An event loop of its own, or events handled on the spot:\n  ${text}")
endif()
