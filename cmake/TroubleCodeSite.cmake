# The base address of the trouble-code look-up site: the trouble code window opens this address
# followed by a code ("P0301"). It must be https and end with "/". The default names no real site;
# a release build sets the one the maker chooses.
set(MERVANE_DTC_LOOKUP_BASE "https://dtc-lookup.example/" CACHE STRING "Base address of the trouble-code look-up site")
if(NOT MERVANE_DTC_LOOKUP_BASE MATCHES "^https://[^/]+(/.*)?/$")
  message(FATAL_ERROR "MERVANE_DTC_LOOKUP_BASE must be an https address ending with \"/\"")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/TroubleCodeSite.h.in ${CMAKE_BINARY_DIR}/generated/TroubleCodeSite.h @ONLY)
