# Copies the supplied folders that exist into the program folder.
# Run with -DSRC=<source dir> -DDEST=<program folder>.
foreach(dir sql SQL_sqlite common)
  if(IS_DIRECTORY "${SRC}/${dir}")
    file(COPY "${SRC}/${dir}" DESTINATION "${DEST}")
  endif()
endforeach()
