# Puts a program or library into the staged runnable tree (build/<preset>/stage).
function(brovex_stage target)
  cmake_parse_arguments(ARG "" "SUBDIR" "" ${ARGN})
  set(dir ${BROVEX_STAGE_DIR})
  if(ARG_SUBDIR)
    set(dir ${dir}/${ARG_SUBDIR})
  endif()
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${dir}
    LIBRARY_OUTPUT_DIRECTORY ${dir})
endfunction()
