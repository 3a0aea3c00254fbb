# SPDX-FileCopyrightText: The Ravelstone developers
# SPDX-License-Identifier: MIT
# Writes the floors' header of what the build made (run by bench/CMakeLists.txt at every
# build of the engine library):
# - the floor library's code, read-only, relocated and writable bytes: the engine
#   library's loaded segments (`readelf -lW`) less what an empty floor library of the same
#   build already has of each kind (its own headers, symbols and start-up code);
# - the journal mode and sync level the engine's store writer sets, read from its source,
#   so that the write floors commit as durably as the engine does.
#   cmake -DREADELF=... -DENGINE=DBE32.DLL -DEMPTY_FLOOR=... -DWRITER_SOURCES='a.cpp|b.cpp'
#         -DOUT=floor_build.h -P floor_sizes.cmake

# The bytes of each kind in the loaded segments of `library`: code, constants (read-only),
# relocated (read-only once relocated) and writable.
function(segment_bytes library prefix)
  execute_process(COMMAND ${READELF} -lW ${library} OUTPUT_VARIABLE listing
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "readelf could not read ${library}")
  endif()
  set(code 0)
  set(constants 0)
  set(writable 0)
  set(relocated 0)
  string(REPLACE "\n" ";" lines "${listing}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^ *(LOAD|GNU_RELRO) +0x[0-9a-f]+ +0x[0-9a-f]+ +0x[0-9a-f]+ +0x[0-9a-f]+ +0x([0-9a-f]+) +([RWE ]+) +0x")
      set(type ${CMAKE_MATCH_1})
      math(EXPR bytes "0x${CMAKE_MATCH_2}")
      string(STRIP "${CMAKE_MATCH_3}" flags)
      if(type STREQUAL "GNU_RELRO")
        math(EXPR relocated "${relocated} + ${bytes}")
      elseif(flags MATCHES "W")
        math(EXPR writable "${writable} + ${bytes}")
      elseif(flags MATCHES "E")
        math(EXPR code "${code} + ${bytes}")
      else()
        math(EXPR constants "${constants} + ${bytes}")
      endif()
    endif()
  endforeach()
  if(code EQUAL 0)
    message(FATAL_ERROR "no loaded code segment in ${library}")
  endif()
  # The relocated part lies in the writable segment.
  math(EXPR writable "${writable} - ${relocated}")
  foreach(kind code constants relocated writable)
    set(${prefix}_${kind} ${${kind}} PARENT_SCOPE)
  endforeach()
endfunction()

string(REPLACE "|" ";" WRITER_SOURCES "${WRITER_SOURCES}")
segment_bytes(${ENGINE} engine)
segment_bytes(${EMPTY_FLOOR} empty)
set(header "/* Made by bench/floor_sizes.cmake from the built engine library; not edited. */\n")
string(APPEND header "#ifndef FLOOR_BUILD_H\n#define FLOOR_BUILD_H\n\n")
foreach(kind code constants relocated writable)
  # At least one byte of each kind, so that the floor keeps every section it sizes.
  math(EXPR bytes "${engine_${kind}} - ${empty_${kind}}")
  if(bytes LESS 1)
    set(bytes 1)
  endif()
  string(TOUPPER ${kind} name)
  string(APPEND header "/* ${kind}: the engine library ${engine_${kind}} bytes, an empty floor ${empty_${kind}} */\n")
  string(APPEND header "#define FLOOR_${name}_BYTES ${bytes}\n")
endforeach()

# The store writer's settings, as its source sets them ("PRAGMA journal_mode = TRUNCATE").
foreach(setting journal_mode synchronous)
  set(found "")
  foreach(source IN LISTS WRITER_SOURCES)
    file(STRINGS ${source} lines REGEX "PRAGMA ${setting} *= *[A-Za-z]+")
    foreach(line IN LISTS lines)
      string(REGEX MATCH "PRAGMA ${setting} *= *([A-Za-z]+)" matched "${line}")
      if(found AND NOT found STREQUAL CMAKE_MATCH_1)
        message(FATAL_ERROR "the store writer sets ${setting} both ${found} and ${CMAKE_MATCH_1}")
      endif()
      set(found ${CMAKE_MATCH_1})
    endforeach()
  endforeach()
  if(NOT found)
    message(FATAL_ERROR "no PRAGMA ${setting} in the store writer's sources (${WRITER_SOURCES}): "
                        "the write floors must commit as the engine does")
  endif()
  string(TOUPPER ${setting} name)
  string(APPEND header "#define FLOOR_${name} \"${found}\"\n")
endforeach()
string(APPEND header "\n#endif\n")
file(WRITE ${OUT}.new "${header}")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${OUT}.new ${OUT})
file(REMOVE ${OUT}.new)
