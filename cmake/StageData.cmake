# Copies the shipped data folders into the staged tree (run with -DSOURCE -DEST).
foreach(folder Languages Dux Connections)
  if(EXISTS ${SOURCE}/${folder})
    file(COPY ${SOURCE}/${folder} DESTINATION ${DEST} PATTERN ".*" EXCLUDE)
  endif()
endforeach()
