# SPDX-FileCopyrightText: The Ravelstone developers
# SPDX-License-Identifier: MIT
# Run at install time: writes the files that name installed paths (the machine registry and
# the desktop entry) with the real paths, and makes the store's folder. A staged install
# (DESTDIR) writes them into the staging folder like every other installed file, naming the
# paths the tree will have once in place.
#
# Set by the caller: RELOCATABLE, CONFIGURED_PREFIX, ENGINE_DIR, REGISTRY_DIR, STORE_DIR
# (relative to the tree's root), BINDIR (relative to the prefix), SOURCE_DIR, APP_ID,
# ENTRY_IN, ENTRY_NAME, DATADIR.

if(RELOCATABLE)
  # The registry and the store lie under the prefix, whichever prefix is installed to.
  set(root "${CMAKE_INSTALL_PREFIX}")
else()
  if(NOT CMAKE_INSTALL_PREFIX STREQUAL CONFIGURED_PREFIX)
    message(FATAL_ERROR "This build places the machine registry and the store for the whole "
                        "machine (/${REGISTRY_DIR}, /${STORE_DIR}); install it to its prefix "
                        "${CONFIGURED_PREFIX}, staged with DESTDIR, not to ${CMAKE_INSTALL_PREFIX}")
  endif()
  set(root "")
endif()
set(staged "$ENV{DESTDIR}${root}")

# A registry string holds a backslash or a quote only escaped.
function(registry_string out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

registry_string(engine_dir "${root}/${ENGINE_DIR}/")
registry_string(store "${root}/${STORE_DIR}/DBE32.CFG")
file(MAKE_DIRECTORY "${staged}/${STORE_DIR}")
configure_file("${SOURCE_DIR}/resources/machine.reg.in" "${staged}/${REGISTRY_DIR}/machine.reg"
               @ONLY)
message(STATUS "Installing: ${staged}/${REGISTRY_DIR}/machine.reg")

# The desktop starts the program by its full path, so that the menu works whatever PATH
# holds. An argument with a space or a reserved character is quoted, with the characters
# that stay special inside quotes escaped, and each backslash escaped once more as a
# string value's; a percent sign is doubled.
set(program "${CMAKE_INSTALL_PREFIX}/${BINDIR}/ravelstone")
if(program MATCHES "\n|\r|\t")
  message(FATAL_ERROR "The desktop entry cannot start a program whose path holds a line break or tab: ${program}")
endif()
set(exec "${program}")
if(exec MATCHES "[] \"'\\\\><~|&;$*?#()`[]")
  string(REPLACE "\\" "\\\\" exec "${exec}")
  string(REPLACE "\"" "\\\"" exec "${exec}")
  string(REPLACE "`" "\\`" exec "${exec}")
  string(REPLACE "$" "\\$" exec "${exec}")
  set(exec "\"${exec}\"")
  string(REPLACE "\\" "\\\\" exec "${exec}")
endif()
string(REPLACE "%" "%%" exec "${exec}")
set(RAVELSTONE_APP_ID "${APP_ID}")
configure_file("${ENTRY_IN}" "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${DATADIR}/applications/${ENTRY_NAME}"
               @ONLY)
message(STATUS "Installing: $ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${DATADIR}/applications/${ENTRY_NAME}")
