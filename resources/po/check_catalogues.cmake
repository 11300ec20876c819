# Checks the translation catalogues against the texts the program uses.
#
#   cmake -DTEMPLATE=<default.pot> -DPO_DIR=<resources/po> -DMSGCMP=<msgcmp> [-DMSGMERGE=<msgmerge>
#         -DMSGATTRIB=<msgattrib>] [-DSTRICT=ON] -P check_catalogues.cmake
#
# TEMPLATE lists every text the program translates: the string table and the marked window texts.
# A catalogue key that the program does not use is always an error (a misspelt or outdated key leaves
# its text untranslated without a word). A used text that a catalogue lacks or leaves untranslated is
# an error with STRICT, a warning without it, so that a text newly added to the string table does not
# stop the build of the program before its translation is written.

foreach(var TEMPLATE PO_DIR MSGCMP)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_catalogues: ${var} is not set")
  endif()
endforeach()

file(GLOB catalogues ${PO_DIR}/*.po)
list(FILTER catalogues EXCLUDE REGEX "/languagecodes\\.po$")
list(FILTER catalogues EXCLUDE REGEX "/en\\.po$")  # English is the texts themselves

set(failed FALSE)
foreach(po ${catalogues})
  get_filename_component(code ${po} NAME_WE)
  execute_process(COMMAND ${MSGCMP} --use-untranslated ${TEMPLATE} ${po}
                  RESULT_VARIABLE unused_result ERROR_VARIABLE unused_report OUTPUT_QUIET)
  if(NOT unused_result EQUAL 0)
    message(SEVERE_WARNING "Catalogue ${code}: keys the program does not use:\n${unused_report}")
    set(failed TRUE)
  endif()
  execute_process(COMMAND ${MSGCMP} ${po} ${TEMPLATE}
                  RESULT_VARIABLE missing_result ERROR_VARIABLE missing_report OUTPUT_QUIET)
  if(NOT missing_result EQUAL 0 AND MSGMERGE AND MSGATTRIB)
    # Name the texts themselves: the catalogue merged with the template, its untranslated entries.
    execute_process(COMMAND ${MSGMERGE} --quiet --no-fuzzy-matching --no-wrap ${po} ${TEMPLATE}
                    COMMAND ${MSGATTRIB} --untranslated --no-obsolete --no-location --no-wrap
                    OUTPUT_VARIABLE missing_report ERROR_QUIET)
    string(REGEX MATCHALL "\nmsgid \"[^\"\n][^\n]*" missing_ids "${missing_report}")
    list(TRANSFORM missing_ids REPLACE "^\nmsgid " "")
    string(JOIN "\n" missing_report ${missing_ids})
  endif()
  if(NOT missing_result EQUAL 0)
    if(STRICT)
      message(SEVERE_WARNING "Catalogue ${code}: texts without a translation:\n${missing_report}")
      set(failed TRUE)
    else()
      message(WARNING "Catalogue ${code}: texts without a translation:\n${missing_report}")
    endif()
  endif()
endforeach()

if(failed)
  message(FATAL_ERROR "The translation catalogues do not match the program's texts.")
endif()
