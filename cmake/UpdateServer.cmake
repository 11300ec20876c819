# The host of the program's built-in update address (https://<host>/files/upn/Corvana.txt). The
# default names no real server; a release build sets the maker's host.
set(MERVANE_UPDATE_HOST "update.corvana.example" CACHE STRING "Host of the program's built-in update address")
configure_file(${CMAKE_CURRENT_LIST_DIR}/UpdateServer.h.in ${CMAKE_BINARY_DIR}/generated/UpdateServer.h @ONLY)
