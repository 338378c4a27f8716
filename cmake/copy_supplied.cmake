# Copies the supplied folders that exist into the program folder: the script
# folders beside the program, the system copies of the common files into the
# common data folder.
# Run with -DSRC=<source dir> -DDEST=<program folder> [-DTOOLS=<test tools folder>]
# [-DTESTS=<tests folder>] [-DBENCH=<benchmarks folder>].
foreach(dir sql SQL_sqlite)
  if(IS_DIRECTORY "${SRC}/${dir}")
    file(COPY "${SRC}/${dir}" DESTINATION "${DEST}")
  endif()
endforeach()
if(IS_DIRECTORY "${SRC}/common")
  file(MAKE_DIRECTORY "${DEST}/datas/commun")
  file(GLOB supplied "${SRC}/common/*")
  file(COPY ${supplied} DESTINATION "${DEST}/datas/commun")
endif()
# The extraction chooser's model, in the program folder (and beside the tests,
# the test tools and the benchmarks, which read it from their own folder as
# the program does).
if(EXISTS "${SRC}/src/extraction/modele/choix_champs.json")
  foreach(dest "${DEST}" "${TOOLS}" "${TESTS}" "${BENCH}")
    if(dest STREQUAL "")
      continue()
    endif()
    file(COPY "${SRC}/src/extraction/modele/choix_champs.json" DESTINATION "${dest}/modele")
  endforeach()
endif()
