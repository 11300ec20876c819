# The program folder: what the program reads next to its executable, all made from the sources here.
#   locale/<code>/LC_MESSAGES/default.mo   one catalogue per language (resources/po/<code>.po)
#   locale/languagecodes.mo                the names of the languages
#   custom/*.png                           dashboard, OBD-II panel and About pictures (drawn by a tool)
#   <code>.pdf                             the manual per language (resources/manual/<code>.md)

find_program(MERVANE_MSGFMT msgfmt REQUIRED)
find_program(MERVANE_MSGCMP msgcmp REQUIRED)
find_program(MERVANE_XGETTEXT xgettext REQUIRED)
find_program(MERVANE_MSGCAT msgcat REQUIRED)
find_program(MERVANE_MSGMERGE msgmerge REQUIRED)
find_program(MERVANE_MSGATTRIB msgattrib REQUIRED)

set(MERVANE_PROGRAM_FOLDER ${CMAKE_CURRENT_BINARY_DIR})
set(resources ${PROJECT_SOURCE_DIR}/resources)
set(tools_env ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0)
set(outputs)

# --- catalogues ---
file(GLOB po_files CONFIGURE_DEPENDS ${resources}/po/*.po)
foreach(po ${po_files})
  get_filename_component(code ${po} NAME_WE)
  if(code STREQUAL "languagecodes")
    set(mo ${MERVANE_PROGRAM_FOLDER}/locale/languagecodes.mo)
  else()
    set(mo ${MERVANE_PROGRAM_FOLDER}/locale/${code}/LC_MESSAGES/default.mo)
  endif()
  get_filename_component(mo_dir ${mo} DIRECTORY)
  add_custom_command(OUTPUT ${mo}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${mo_dir}
    COMMAND ${MERVANE_MSGFMT} --check-format --check-domain -o ${mo} ${po}
    DEPENDS ${po} COMMENT "Catalogue ${code}" VERBATIM)
  list(APPEND outputs ${mo})
endforeach()

# Every text the program translates: the string table and the window texts marked N_("...").
set(pot_dir ${CMAKE_CURRENT_BINARY_DIR}/catalogue-check)
file(GLOB_RECURSE marked_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/*.cpp ${PROJECT_SOURCE_DIR}/src/*.h)
add_custom_command(OUTPUT ${pot_dir}/default.pot
  COMMAND ${CMAKE_COMMAND} -E make_directory ${pot_dir}
  COMMAND ${MERVANE_XGETTEXT} --language=C --from-code=UTF-8 --keyword=MERVANE_STRING:2 --force-po
          -o ${pot_dir}/strings.pot ${resources}/strings.def
  COMMAND ${MERVANE_XGETTEXT} --language=C++ --from-code=UTF-8 --keyword= --keyword=N_ --force-po
          -o ${pot_dir}/windows.pot ${marked_sources}
  COMMAND ${MERVANE_MSGCAT} --use-first -o ${pot_dir}/default.pot ${pot_dir}/strings.pot ${pot_dir}/windows.pot
  DEPENDS ${resources}/strings.def ${marked_sources}
  COMMENT "Texts the program translates" VERBATIM)
set(check_arguments -DTEMPLATE=${pot_dir}/default.pot -DPO_DIR=${resources}/po -DMSGCMP=${MERVANE_MSGCMP}
    -DMSGMERGE=${MERVANE_MSGMERGE} -DMSGATTRIB=${MERVANE_MSGATTRIB})
set(check_command ${CMAKE_COMMAND} ${check_arguments} -P ${resources}/po/check_catalogues.cmake)
add_custom_command(OUTPUT ${pot_dir}/checked.stamp
  COMMAND ${check_command}
  COMMAND ${CMAKE_COMMAND} -E touch ${pot_dir}/checked.stamp
  DEPENDS ${pot_dir}/default.pot ${po_files} ${resources}/po/check_catalogues.cmake
  COMMENT "Checking the catalogues against the program's texts" VERBATIM)
list(APPEND outputs ${pot_dir}/checked.stamp)
# The tests run the same check strictly (tests/app).
set_property(GLOBAL PROPERTY MERVANE_CATALOGUE_CHECK
             ${CMAKE_COMMAND} ${check_arguments} -DSTRICT=ON -P ${resources}/po/check_catalogues.cmake)

# --- pictures ---
add_executable(mervane_gen_pictures ${resources}/tools/gen_pictures.cpp ${PROJECT_SOURCE_DIR}/src/components/PanelPictures.cpp)
target_include_directories(mervane_gen_pictures PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(mervane_gen_pictures PRIVATE Qt6::Gui)
# The picture table names the files the generator draws.
set(picture_table ${PROJECT_SOURCE_DIR}/src/components/PanelPictures.def)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${picture_table})
file(STRINGS ${picture_table} picture_rows REGEX "^MERVANE_(PANEL_IMAGE|WINDOW_PICTURE|WIZARD_PICTURE)\\(")
set(picture_names)
foreach(row ${picture_rows})
  string(REGEX MATCH "\"[^\"]+\"" quoted "${row}")
  string(REPLACE "\"" "" name "${quoted}")
  list(APPEND picture_names ${name})
endforeach()
list(REMOVE_DUPLICATES picture_names)
set(pictures)
foreach(name ${picture_names})
  list(APPEND pictures ${MERVANE_PROGRAM_FOLDER}/custom/${name}.png)
endforeach()
add_custom_command(OUTPUT ${pictures}
  COMMAND ${tools_env} $<TARGET_FILE:mervane_gen_pictures> ${MERVANE_PROGRAM_FOLDER}/custom
  DEPENDS mervane_gen_pictures ${picture_table} COMMENT "Drawing the panel pictures" VERBATIM)
list(APPEND outputs ${pictures})

# --- manuals ---
add_executable(mervane_render_manual ${resources}/tools/render_manual.cpp)
target_link_libraries(mervane_render_manual PRIVATE Qt6::Gui)
file(GLOB manual_sources CONFIGURE_DEPENDS ${resources}/manual/*.md)
foreach(source ${manual_sources})
  get_filename_component(code ${source} NAME_WE)
  set(pdf ${MERVANE_PROGRAM_FOLDER}/${code}.pdf)
  add_custom_command(OUTPUT ${pdf}
    COMMAND ${tools_env} $<TARGET_FILE:mervane_render_manual> ${source} ${pdf}
    DEPENDS mervane_render_manual ${source} COMMENT "Manual ${code}" VERBATIM)
  list(APPEND outputs ${pdf})
endforeach()

add_custom_target(mervane_program_folder ALL DEPENDS ${outputs})
add_dependencies(mervane mervane_program_folder)
