# What keeps a clean build short on a small machine: the compiler cache, a fast
# linker, light debug information for the test programs, and the Qt and
# standard headers parsed once per kind of target (precompiled headers).

# ccache, when present. A precompiled header is a fresh file included into
# every source: ccache must accept it (pch_defines), not refuse the sources that
# name it for being newer than the compilation (include_file_mtime/ctime) and
# not look for __DATE__/__TIME__ in it (time_macros). The base folder is the
# source tree, so that two checkouts of the project share the cache.
find_program(CCACHE_PROGRAM ccache)
option(TALVANE_CCACHE "Compile through ccache when it is installed" ON)
if(CCACHE_PROGRAM AND TALVANE_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(talvane_launcher ${CMAKE_COMMAND} -E env
    CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}
    ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${talvane_launcher})
  set(CMAKE_C_COMPILER_LAUNCHER ${talvane_launcher})
endif()

# lld, else gold: the default linker takes more than twice as long over the
# hundred test programs, each of which links every library.
include(CheckLinkerFlag)
if(NOT CMAKE_EXE_LINKER_FLAGS MATCHES "-fuse-ld=" AND NOT DEFINED TALVANE_LINKER)
  foreach(ld lld gold)
    check_linker_flag(CXX "-fuse-ld=${ld}" TALVANE_HAS_LD_${ld})
    if(TALVANE_HAS_LD_${ld})
      set(TALVANE_LINKER ${ld})
      break()
    endif()
  endforeach()
endif()
if(TALVANE_LINKER)
  add_link_options(-fuse-ld=${TALVANE_LINKER})
endif()

# The test programs, their tools and the benchmarks keep line tables and
# function names (backtraces, failure locations) without the full debug
# information of the program's own code, which costs a good part of each
# compilation. Called at the top of their folders.
macro(talvane_light_debug_info)
  add_compile_options($<$<CONFIG:RelWithDebInfo>:-g1>)
endmacro()

# Precompiled headers, one per kind of target, made by the first target of the
# kind and reused by the others (same flags and Qt modules):
#   core     QtCore only: text functions, page analysis, accounting core and writers
#   widgets  the desktop modules: data layer, windows, program
#   tests    the desktop modules and QtTest: the test programs and their helpers
# Only system headers go in: a change to a project header never rebuilds them.
set(TALVANE_PCH_core
  <QtCore/QString> <QtCore/QStringList> <QtCore/QList> <QtCore/QVector> <QtCore/QHash>
  <QtCore/QMap> <QtCore/QSet> <QtCore/QVariant> <QtCore/QByteArray> <QtCore/QDate>
  <QtCore/QDateTime> <QtCore/QRegularExpression>
  <algorithm> <array> <cmath> <functional> <limits> <memory> <optional>)
set(TALVANE_PCH_widgets ${TALVANE_PCH_core}
  <QtCore/QDir> <QtCore/QFile> <QtCore/QFileInfo> <QtCore/QTimer> <QtCore/QPointer>
  <QtGui/QAction> <QtGui/QImage> <QtGui/QKeyEvent> <QtGui/QPainter>
  <QtWidgets/QApplication> <QtWidgets/QCheckBox> <QtWidgets/QDialog> <QtWidgets/QFileDialog>
  <QtWidgets/QHeaderView> <QtWidgets/QLabel> <QtWidgets/QLineEdit> <QtWidgets/QPushButton>
  <QtWidgets/QSpinBox> <QtWidgets/QTableView> <QtWidgets/QTabWidget> <QtWidgets/QToolButton>
  <QtSql/QSqlDatabase> <QtSql/QSqlError> <QtSql/QSqlQuery>)
set(TALVANE_PCH_tests ${TALVANE_PCH_widgets}
  <QtCore/QTemporaryDir> <QtSql/QSqlRecord> <QtGui/QPdfWriter>
  <QtTest/QTest> <QtTest/QSignalSpy>)

option(TALVANE_PCH "Precompile the Qt and standard headers" ON)
set_property(GLOBAL PROPERTY TALVANE_PCH_OWNERS "")

# Gives target the precompiled header of its kind.
function(talvane_precompile target kind)
  if(NOT TALVANE_PCH)
    return()
  endif()
  get_property(owners GLOBAL PROPERTY TALVANE_PCH_OWNERS)
  list(FIND owners ${kind} i)
  if(i EQUAL -1)
    target_precompile_headers(${target} PRIVATE ${TALVANE_PCH_${kind}})
    set_property(GLOBAL APPEND PROPERTY TALVANE_PCH_OWNERS ${kind} ${target})
  else()
    math(EXPR j "${i} + 1")
    list(GET owners ${j} owner)
    target_precompile_headers(${target} REUSE_FROM ${owner})
  endif()
  # The moc file of a test program is included by its source: the compilation
  # unit of the target's moc files is then empty, and loading the header would
  # cost more than it saves.
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    get_target_property(bin ${target} BINARY_DIR)
    set_source_files_properties(${bin}/${target}_autogen/mocs_compilation.cpp
      TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()
