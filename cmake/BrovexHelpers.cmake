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

# Gives a shipped Windows program or library its version resource (the project's
# version, the publisher and product name).
function(brovex_version_resource target description)
  if(NOT WIN32)
    return()
  endif()
  get_target_property(type ${target} TYPE)
  set(BROVEX_RC_NAME ${target})
  if(type STREQUAL "EXECUTABLE")
    set(BROVEX_RC_FILETYPE VFT_APP)
    set(BROVEX_RC_FILE ${target}.exe)
  else()
    set(BROVEX_RC_FILETYPE VFT_DLL)
    set(BROVEX_RC_FILE ${target}.dll)
  endif()
  set(BROVEX_RC_DESCRIPTION "${description}")
  configure_file(${CMAKE_SOURCE_DIR}/cmake/version.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
endfunction()
