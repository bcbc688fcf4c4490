# kit_shaders(TARGET <name> [DESTINATION <dir>] [SOURCE_DIR <dir>] SHADERS <entry>...)
#
# Compiles GLSL sources into the SPIR-V files the renderer loads by exact name. Each entry
# is one output file: "<output name>: <source> [-DNAME[=VALUE]...]", so one source gives
# several outputs through its -D variants ("blit_4.frag: blit.frag -DSAMPLES=4"). The stage
# comes from the output name's extension (.vert, .frag). Sources are relative to
# SOURCE_DIR (default: the calling folder); includes are tracked through depfiles.
#
# No -O: the optimiser drops resources a shader declares but does not use, and the
# renderer updates those bindings by name, so every declared binding must survive.
#
# DESTINATION defaults to the game folder's gdata/shaders/, where the game reads them.
# The target <name> builds every output; make users depend on it.
#
# Each output is validated by spirv-val as it is built: a shader the driver would refuse
# fails the build, and the game need not validate its own shaders at every start (the kit
# validates a shader file only when it is new to it, or always with KIT_VALIDATION=1).
find_program(GLSLC_PROGRAM glslc REQUIRED)
find_program(SPIRV_VAL_PROGRAM spirv-val REQUIRED)

function(kit_shaders)
  cmake_parse_arguments(K "" "TARGET;DESTINATION;SOURCE_DIR" "SHADERS" ${ARGN})
  if(NOT K_TARGET)
    message(FATAL_ERROR "kit_shaders: TARGET is required")
  endif()
  if(NOT K_DESTINATION)
    set(K_DESTINATION ${TARQ_GAME_DIR}/gdata/shaders)
  endif()
  if(NOT K_SOURCE_DIR)
    set(K_SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(MAKE_DIRECTORY ${K_DESTINATION})
  set(outputs)
  foreach(entry IN LISTS K_SHADERS)
    if(NOT entry MATCHES "^([^: ]+)[ ]*:[ ]*([^ ]+)(.*)$")
      message(FATAL_ERROR "kit_shaders: \"${entry}\" is not \"<output>: <source> [-D...]\"")
    endif()
    set(out ${CMAKE_MATCH_1})
    set(src ${CMAKE_MATCH_2})
    string(STRIP "${CMAKE_MATCH_3}" defines)
    separate_arguments(defines UNIX_COMMAND "${defines}")
    foreach(d IN LISTS defines)
      if(NOT d MATCHES "^-D[A-Za-z_][A-Za-z0-9_]*(=.*)?$")
        message(FATAL_ERROR "kit_shaders: \"${entry}\": only -D options are taken, not \"${d}\"")
      endif()
    endforeach()
    if(out MATCHES "\\.vert$")
      set(stage vert)
    elseif(out MATCHES "\\.frag$")
      set(stage frag)
    else()
      message(FATAL_ERROR "kit_shaders: \"${out}\" is neither a .vert nor a .frag file")
    endif()
    if(out IN_LIST outputs)
      message(FATAL_ERROR "kit_shaders: \"${out}\" is named twice")
    endif()
    if(NOT IS_ABSOLUTE ${src})
      set(src ${K_SOURCE_DIR}/${src})
    endif()
    set(spv ${K_DESTINATION}/${out})
    add_custom_command(
      OUTPUT ${spv}
      COMMAND ${GLSLC_PROGRAM} -O0 --target-env=vulkan1.3 -fshader-stage=${stage} ${defines}
              -MD -MF ${spv}.d -o ${spv} ${src}
      COMMAND ${SPIRV_VAL_PROGRAM} --target-env vulkan1.3 ${spv}
      DEPENDS ${src}
      DEPFILE ${spv}.d
      COMMENT "glslc ${out}"
      VERBATIM)
    list(APPEND outputs ${out})
    list(APPEND spv_files ${spv})
  endforeach()
  add_custom_target(${K_TARGET} DEPENDS ${spv_files})
endfunction()
