# The sample bonus pictures under the game folder's remaster/ui/bonus_content/: one
# mktga --scene picture per line of pictures.txt. Appends to ui_outputs.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/pictures.txt bonus_pictures REGEX "^[^#]")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/pictures.txt)
foreach(line IN LISTS bonus_pictures)
  string(REPLACE " " ";" fields "${line}")
  list(GET fields 0 stem)
  list(SUBLIST fields 1 5 args)
  set(out ${UI_OUT}/bonus_content/${stem}.tga)
  get_filename_component(folder ${out} DIRECTORY)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND mktga --scene ${args} ${out}
    DEPENDS mktga ${CMAKE_CURRENT_LIST_DIR}/pictures.txt
    COMMENT "remaster/ui/bonus_content/${stem}.tga" VERBATIM)
  list(APPEND ui_outputs ${out})
endforeach()
