# The bonus-content films (films.txt, by mkfilm, into both film folders) and music tracks
# (music.json, by mksound, into media/music/bonus_content) of the sample game.
set(bonus_dir ${CMAKE_CURRENT_LIST_DIR})
set(bonus_outputs)
file(STRINGS ${bonus_dir}/films.txt bonus_film_lines REGEX "^[^#]")
foreach(line IN LISTS bonus_film_lines)
  separate_arguments(words UNIX_COMMAND "${line}")
  list(POP_FRONT words name)
  foreach(folder ogv_1080 ogv_4k)
    set(out ${TARQ_GAME_DIR}/media/fmv/${folder}/bonus_content/${name}.ogv)
    get_filename_component(dir ${out} DIRECTORY)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND mkfilm ${out} --size 640x360 ${words}
      DEPENDS mkfilm ${bonus_dir}/films.txt
      COMMENT "mkfilm ${folder}/bonus_content/${name}.ogv" VERBATIM)
    list(APPEND bonus_outputs ${out})
  endforeach()
endforeach()
foreach(track "OGS/om01" "OGS/om02" "OGS/om03" "WIP/wm01" "WIP/wm02")
  get_filename_component(name ${track} NAME)
  set(out ${TARQ_GAME_DIR}/media/music/bonus_content/${track}.ogg)
  get_filename_component(dir ${out} DIRECTORY)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND mksound ${bonus_dir}/music.json ${name} ${out}
    DEPENDS mksound ${bonus_dir}/music.json
    COMMENT "mksound bonus ${track}" VERBATIM)
  list(APPEND bonus_outputs ${out})
endforeach()
add_custom_target(bonus_media DEPENDS ${bonus_outputs})
add_dependencies(game_data bonus_media)
