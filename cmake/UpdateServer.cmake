# The program update check's build-time settings: the host of the built-in update address
# (https://<host>/files/upn/Corvana.txt), the word mixed into the installer's check value, the agent
# name sent to the server and the largest installer taken. None of them can turn certificate checks
# off. The defaults name no real server; a release build sets the maker's host and word.
#
# A build with tests points the built-in address at a closed port on this machine, so that no test
# run reaches a server outside it.
set(MERVANE_UPDATE_HOST "update.corvana.example" CACHE STRING "Host of the program's built-in update address")
set(update_host "${MERVANE_UPDATE_HOST}")
if(MERVANE_BUILD_TESTS AND NOT update_host MATCHES "^127\\.0\\.0\\.1(:[0-9]+)?$")
  set(update_host "127.0.0.1:9")  # the discard port: nothing listens there
  message(STATUS "Update check: a build with tests uses the built-in host ${update_host}")
endif()
set(MERVANE_UPDATE_CHECK_WORD "abcdefg" CACHE STRING
    "Seven lower-case letters mixed into the installer check value; must match the information-file tool")
set(MERVANE_UPDATE_AGENT "Mervane/${MERVANE_VERSION}" CACHE STRING "Agent name the update check sends")
set(MERVANE_UPDATE_INSTALLER_CAP "536870912" CACHE STRING "Largest installer the update check downloads, in bytes")

if(NOT MERVANE_UPDATE_CHECK_WORD MATCHES "^[a-z][a-z][a-z][a-z][a-z][a-z][a-z]$")
  message(FATAL_ERROR "MERVANE_UPDATE_CHECK_WORD must be seven lower-case letters")
endif()
if(NOT MERVANE_UPDATE_INSTALLER_CAP MATCHES "^[1-9][0-9]*$")
  message(FATAL_ERROR "MERVANE_UPDATE_INSTALLER_CAP must be a positive number of bytes")
endif()
if(MERVANE_UPDATE_AGENT MATCHES "[\"\\\\\r\n]")
  message(FATAL_ERROR "MERVANE_UPDATE_AGENT must be one line without quotes or backslashes")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/UpdateServer.h.in ${CMAKE_BINARY_DIR}/generated/UpdateServer.h @ONLY)
