# The shipped part of the staged tree, programs and libraries stripped, as the
# installer takes it (run with -DSTAGE -DTREE -DSTRIP).
file(REMOVE_RECURSE ${TREE})
foreach(file brovexcfg.exe brovexcli.exe modaccess.dll Connections/serialconn.dll)
  get_filename_component(folder ${TREE}/${file} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  execute_process(COMMAND ${STRIP} -o ${TREE}/${file} ${STAGE}/${file} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot strip ${STAGE}/${file}")
  endif()
endforeach()
file(COPY ${STAGE}/Dux DESTINATION ${TREE} PATTERN ".*" EXCLUDE)
# Language files only: the key lists are for the build's checks.
file(COPY ${STAGE}/Languages DESTINATION ${TREE} FILES_MATCHING PATTERN "*.loc")
file(COPY "${STAGE}/Connections/serialconn Languages" DESTINATION ${TREE}/Connections FILES_MATCHING PATTERN "*.loc")
