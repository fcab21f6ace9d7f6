# Shared build helpers: every module of the tree is declared through these.

# Debian's interpreter, whose modules (python3-onnx, numpy) bootstrap installs: whichever python3
# comes first on PATH (a pyenv shim, say) lacks them.
find_program(TARVELLO_PYTHON NAMES python3 HINTS /usr/bin NO_DEFAULT_PATH)
if(NOT TARVELLO_PYTHON)
  message(FATAL_ERROR "/usr/bin/python3 is missing: run scripts/bootstrap")
endif()

set(TARVELLO_TEST_TIMEOUT_SCALE 1 CACHE STRING "Factor of every test program's time limit")

# Our own code builds with warnings as errors; third-party code never goes through this.
function(tv_warnings target)
  if(TARVELLO_FUZZ)
    # clang warns where gcc does not; the fuzz build exists to find faults, not warnings.
    target_compile_options(${target} PRIVATE -Wall -Wextra)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  endif()
endfunction()

# Gives the sources of a target that name them the checkout's source and build roots as
# TARVELLO_SOURCE_ROOT / TARVELLO_BUILD_ROOT, in developer builds only. Kept off the
# global flags so other objects stay identical between clones.
function(tv_build_paths target)
  if(TARVELLO_DEVELOPER_BUILD)
    tv_path_definitions(${target} "TARVELLO_SOURCE_ROOT=\"${CMAKE_SOURCE_DIR}\"" "TARVELLO_BUILD_ROOT=\"${CMAKE_BINARY_DIR}\"")
  endif()
endfunction()

# tv_test_paths(target [SOURCE NAME=path ...] [BUILD NAME=path ...]): files a test program
# reads in the checkout (SOURCE) or the build tree (BUILD; generator expressions allowed). Each
# macro holds the path relative to its root, which the program joins at run time with
# TARVELLO_SOURCE_ROOT or TARVELLO_BUILD_ROOT (tv_test sets both): an absolute path compiled in
# would make each clone's objects differ for the compiler cache.
function(tv_test_paths target)
  cmake_parse_arguments(A "" "" "SOURCE;BUILD" ${ARGN})
  foreach(kind IN ITEMS SOURCE BUILD)
    if(kind STREQUAL "SOURCE")
      set(root "${CMAKE_SOURCE_DIR}")
    else()
      set(root "${CMAKE_BINARY_DIR}")
    endif()
    foreach(def IN LISTS A_${kind})
      string(REGEX MATCH "^[A-Za-z_][A-Za-z0-9_]*" macro "${def}")
      string(REGEX REPLACE "^[^=]*=" "" path "${def}")
      target_compile_definitions(${target} PRIVATE "${macro}=\"$<PATH:RELATIVE_PATH,${path},${root}>\"")
    endforeach()
  endforeach()
endfunction()

# tv_path_definitions(target NAME=value ...): compile definitions that hold paths of
# this checkout or build tree, for programs that find their resources there. Each goes
# only to the target's sources that name the macro (a target-wide path would make every
# object of it differ between clones for the compiler cache); one that no source names
# is left out, so a header must not be the only place that names it.
function(tv_path_definitions target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  foreach(def IN LISTS ARGN)
    string(REGEX REPLACE "=.*" "" macro "${def}")
    set(users)
    foreach(source IN LISTS sources)
      set(path "${source}")
      if(NOT IS_ABSOLUTE "${path}")
        set(path "${dir}/${source}")
      endif()
      if(EXISTS "${path}")
        file(STRINGS "${path}" hits REGEX "${macro}")
        if(hits)
          list(APPEND users "${source}")
        endif()
      endif()
    endforeach()
    if(users)
      set_property(SOURCE ${users} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_DEFINITIONS "${def}")
    endif()
  endforeach()
endfunction()

# Adds each listed folder in the order given; a listed folder without a CMakeLists.txt is an error,
# so a misspelt or missing folder cannot drop out of the build unnoticed.
function(tv_add_subdirs_in_order)
  foreach(dir IN LISTS ARGN)
    if(NOT EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt")
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${dir} is listed but has no CMakeLists.txt")
    endif()
    add_subdirectory(${dir})
  endforeach()
endfunction()

# Adds every child folder of `parent` (relative to the current folder) that has a
# CMakeLists.txt, sorted by name. Targets may refer to each other in any order:
# CMake resolves them at generation.
function(tv_add_child_dirs_of parent)
  set(base "${CMAKE_CURRENT_SOURCE_DIR}/${parent}")
  file(GLOB children LIST_DIRECTORIES true RELATIVE "${base}" "${base}/*")
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY "${base}/${child}" AND EXISTS "${base}/${child}/CMakeLists.txt"
       AND NOT child STREQUAL "tests" AND NOT child STREQUAL "bench")
      add_subdirectory("${parent}/${child}")
    endif()
  endforeach()
endfunction()

# Sources of one target spend most of their compile time on the same headers and
# template instantiations (the records, JSON, Qt, GoogleTest): compiled in batches, one
# object per batch, a library costs about a third and a test target about half.
# TARVELLO_UNITY_BATCH sources of a target share an object; 1 compiles each alone (the
# quicker edit-compile loop: a change then rebuilds only its own file). File-local names
# (anonymous namespaces, statics) must therefore differ between the sources of a target.
# The Qt side, at -O1 and its tests at -O0, costs a sixth less in batches of 16 than of 8;
# the native code at -O3 costs a fifth more (the optimiser's work grows faster than the
# batch), so its batches stay at 8 at most. The sanitizer build compiles it at -O1, where
# batches of 16 cost a quarter less than of 8 (the engine's objects: 411 s against 560).
set(TARVELLO_UNITY_BATCH 16 CACHE STRING "Sources of a target compiled as one object")
if(TARVELLO_SANITIZE)
  set(tv_native_batch 16)
else()
  set(tv_native_batch 8)
endif()
set(TARVELLO_NATIVE_UNITY_BATCH ${tv_native_batch} CACHE STRING "At most this many native sources share an object")
# A Qt-side library's sources share more of their instantiations than a test target's (the
# records, queries and futures of one module): in batches of 32 its objects cost about an
# eighth less than in batches of 16, where a test target's grew by a fifth.
set(TARVELLO_LIBRARY_UNITY_BATCH 32 CACHE STRING "Sources of a Qt-side library compiled as one object")
function(tv_unity target)
  cmake_parse_arguments(U "LIBRARY" "" "" ${ARGN})
  if(TARVELLO_UNITY_BATCH GREATER 1)
    set(batch ${TARVELLO_UNITY_BATCH})
    string(FIND "${CMAKE_CURRENT_SOURCE_DIR}/" "${CMAKE_SOURCE_DIR}/native/" native_at)
    if(native_at EQUAL 0 AND batch GREATER TARVELLO_NATIVE_UNITY_BATCH)
      set(batch ${TARVELLO_NATIVE_UNITY_BATCH})
    elseif(NOT native_at EQUAL 0 AND U_LIBRARY)
      set(batch ${TARVELLO_LIBRARY_UNITY_BATCH})
    endif()
    # The batches are written once the folder's sources are all known (target_sources may
    # come later in the same file).
    set_property(TARGET ${target} PROPERTY TV_UNITY_BATCH ${batch})
    cmake_language(EVAL CODE "cmake_language(DEFER CALL tv_write_unity_batches [[${target}]])")
    # GCC takes a source included into a batch for a header, and a type of a source's
    # anonymous namespace used in one of its own classes for a header's mistake.
    # GCC 12 also reports string concatenation inlined into a large batch as out of
    # bounds (known false positives of its -Warray-bounds and -Wstringop-overflow).
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
      if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow)
      endif()
    endif()
  endif()
endfunction()

# A batch names its sources relative to itself, where CMake's own unity build names them by
# absolute path: with the build folder in the checkout, every clone writes the same batch, so
# the compiler cache's direct and depend modes find objects another clone built. The sources
# stay in the target (AUTOMOC reads them and the headers beside them) but compile only in
# their batch. A source that a target of the folder without batches also compiles stays out.
function(tv_write_unity_batches target)
  get_target_property(batch ${target} TV_UNITY_BATCH)
  get_target_property(sources ${target} SOURCES)
  get_property(folder_targets DIRECTORY PROPERTY BUILDSYSTEM_TARGETS)
  set(elsewhere)
  foreach(other IN LISTS folder_targets)
    get_target_property(other_batch ${other} TV_UNITY_BATCH)
    get_target_property(other_type ${other} TYPE)
    if(NOT other_batch AND NOT other_type STREQUAL "INTERFACE_LIBRARY" AND NOT other_type STREQUAL "UTILITY")
      get_target_property(other_sources ${other} SOURCES)
      foreach(source IN LISTS other_sources)
        get_filename_component(path "${source}" ABSOLUTE)
        list(APPEND elsewhere "${path}")
      endforeach()
    endif()
  endforeach()
  set(members)
  foreach(source IN LISTS sources)
    if(source MATCHES "\\$<" OR NOT source MATCHES "\\.(cpp|cc|cxx)$")
      continue()
    endif()
    get_filename_component(path "${source}" ABSOLUTE)
    # Another target's batches may already have marked a source that both compile.
    get_source_file_property(batched "${path}" TV_IN_BATCH)
    if(batched)
      list(APPEND members "${path}")
      continue()
    endif()
    get_source_file_property(header_only "${path}" HEADER_FILE_ONLY)
    get_source_file_property(generated "${path}" GENERATED)
    if(header_only OR generated OR path IN_LIST elsewhere)
      continue()
    endif()
    # A source with flags of its own compiles alone, as in CMake's unity build.
    set(own_flags "")
    foreach(property IN ITEMS COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
      get_source_file_property(value "${path}" ${property})
      if(value)
        string(APPEND own_flags "${property}")
      endif()
    endforeach()
    if(NOT own_flags)
      list(APPEND members "${path}")
    endif()
  endforeach()
  list(LENGTH members count)
  if(count LESS 2)
    return()
  endif()
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/${target}_batches")
  set(batches)
  set(text "")
  math(EXPR last "${count} - 1")
  foreach(index RANGE ${last})
    list(GET members ${index} path)
    file(RELATIVE_PATH relative "${dir}" "${path}")
    string(APPEND text "#include \"${relative}\"\n")
    math(EXPR in_batch "(${index} + 1) % ${batch}")
    if(in_batch EQUAL 0 OR index EQUAL last)
      # Written only when it changed, so a new configure recompiles nothing.
      math(EXPR n "${index} / ${batch}")
      file(CONFIGURE OUTPUT "${dir}/batch_${n}.cpp" CONTENT "${text}" @ONLY)
      list(APPEND batches "${dir}/batch_${n}.cpp")
      set(text "")
    endif()
  endforeach()
  set_source_files_properties(${members} PROPERTIES HEADER_FILE_ONLY ON TV_IN_BATCH ON)
  target_sources(${target} PRIVATE ${batches})
endfunction()

# AUTOMOC gives every target an object of generated meta-object code, even an empty one;
# in a test target that object also loads the 190 MB precompiled header, some four seconds
# of a cold build each. A target none of whose sources (or the headers of the same name
# beside them, which are what AUTOMOC reads) declares a Qt meta-object skips it.
function(tv_automoc_if_needed target)
  if(NOT CMAKE_AUTOMOC)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    get_filename_component(dir "${path}" DIRECTORY)
    get_filename_component(stem "${path}" NAME_WE)
    foreach(file IN ITEMS "${path}" "${dir}/${stem}.hpp" "${dir}/${stem}.h")
      if(EXISTS "${file}" AND NOT IS_DIRECTORY "${file}")
        file(STRINGS "${file}" hits REGEX "(Q_OBJECT|Q_GADGET|Q_NAMESPACE)" LIMIT_COUNT 1)
        if(hits)
          return()
        endif()
      endif()
    endforeach()
  endforeach()
  set_target_properties(${target} PROPERTIES AUTOMOC OFF)
endfunction()

# tv_library(name SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...] [INCLUDE dir])
# A static library of our own; its include root defaults to the folder's parent
# so headers are included as "<module>/<file>.hpp".
function(tv_library name)
  cmake_parse_arguments(A "" "INCLUDE" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  if(NOT A_INCLUDE)
    get_filename_component(A_INCLUDE "${CMAKE_CURRENT_SOURCE_DIR}/.." ABSOLUTE)
  endif()
  target_include_directories(${name} PUBLIC "${A_INCLUDE}")
  target_link_libraries(${name} PUBLIC ${A_PUBLIC_LIBS} PRIVATE ${A_PRIVATE_LIBS})
  tv_warnings(${name})
  tv_unity(${name} LIBRARY)
  tv_automoc_if_needed(${name})
  tv_qt_precompiled_headers(${name})
endfunction()

# A header image names the checkout's absolute paths (of the listed header, the literals'
# header, the build folder), so each clone's image differs though it holds the same, and the
# compiler cache hashes the image of every object that uses it. cmake/header_image makes the
# image without the cache and writes a checksum of its inputs beside it, which the cache
# hashes instead (scripts/build-env); the header lists name the literals' header by its
# folder, so the generated header that objects include is the same in every clone too.
function(tv_header_image_host host)
  target_include_directories(${host} PRIVATE "${CMAKE_SOURCE_DIR}/cmake/pch")
  get_target_property(launcher ${host} CXX_COMPILER_LAUNCHER)
  if(launcher MATCHES "clang_test_compiler")
    # The test compiler's launcher hands header images to cmake/header_image itself.
    return()
  endif()
  set(launcher "${CMAKE_SOURCE_DIR}/cmake/header_image")
  if(CCACHE_PROGRAM)
    list(APPEND launcher "${CCACHE_PROGRAM}")
  endif()
  set_target_properties(${host} PROPERTIES CXX_COMPILER_LAUNCHER "${launcher};--")
endfunction()

function(tv_reuse_header_image target host)
  target_include_directories(${target} PRIVATE "${CMAKE_SOURCE_DIR}/cmake/pch")
  target_precompile_headers(${target} REUSE_FROM ${host})
endfunction()

# The Qt side's libraries and benchmarks share a precompiled header of Qt Widgets, JSON and
# the standard library: parsing those is some 4 s of every object (its moc object too),
# loading the image 1.5 s. GCC uses an image only with the same optimisation, position
# independence and macros, so libraries (static or shared) and executables have a host each,
# built with the Qt side's flags; the hosts define only what every Qt-side target defines (Qt
# Core's macros), taking the other Qt modules' include folders without their macros.
option(TARVELLO_QT_PCH "Precompile the common headers of the Qt side's libraries" ON)
set(TV_QT_PCH_HEADERS <algorithm> <chrono> <functional> <map> <memory> <optional> <string> <vector>
    <json_literals.hpp> <nlohmann/json.hpp> <QByteArray> <QColor> <QDateTime> <QFont> <QFuture> <QHBoxLayout> <QLabel>
    <QList> <QObject> <QPainter> <QPointer> <QPushButton> <QScrollArea> <QString> <QStringList>
    <QTimer> <QVBoxLayout> <QVariant> <QWidget>)
function(tv_qt_pch_host host kind)
  if(TARGET ${host})
    return()
  endif()
  if(kind STREQUAL "library")
    add_library(${host} STATIC EXCLUDE_FROM_ALL "${CMAKE_SOURCE_DIR}/cmake/test_pch_host.cpp")
  else()
    add_executable(${host} EXCLUDE_FROM_ALL "${CMAKE_SOURCE_DIR}/cmake/pch_program_host.cpp")
  endif()
  target_link_libraries(${host} PRIVATE Qt6::Core nlohmann_json::nlohmann_json)
  target_include_directories(${host} PRIVATE $<TARGET_PROPERTY:Qt6::Widgets,INTERFACE_INCLUDE_DIRECTORIES>)
  tv_warnings(${host})
  tv_header_image_host(${host})
  target_precompile_headers(${host} PRIVATE ${TV_QT_PCH_HEADERS})
endfunction()

function(tv_qt_precompiled_headers target)
  if(NOT TARVELLO_QT_PCH OR TARVELLO_NATIVE_ONLY OR TARVELLO_FUZZ OR NOT TARGET Qt6::Widgets)
    return()
  endif()
  string(FIND "${CMAKE_CURRENT_SOURCE_DIR}/" "${CMAKE_SOURCE_DIR}/native/" native_at)
  if(native_at EQUAL 0)
    return()
  endif()
  get_target_property(type ${target} TYPE)
  if(type MATCHES "^(STATIC|SHARED|MODULE)_LIBRARY$")
    set(host tv_qt_pch_library)
    tv_qt_pch_host(${host} library)
  else()
    set(host tv_qt_pch_program)
    tv_qt_pch_host(${host} program)
  endif()
  tv_reuse_header_image(${target} ${host})
endfunction()

# Test code is assertions around calls into the libraries, which keep the build's own
# optimisation, so it is not optimised: a heavy batch compiles in 23 s at -O0, 32 s at
# -O1 and about 45 s at -O2 (and GCC 12 gives no false out-of-bounds warnings on inlined
# string code). Under the sanitizers the instrumented test code is most of the cost
# (155 s at -O1, 90 s at -O0); the libraries it tests keep -O1 there. The shared headers
# are precompiled alike.
function(tv_test_optimization target)
  if(NOT TARVELLO_FUZZ)
    target_compile_options(${target} PRIVATE -O0)
  endif()
endfunction()

# Test code is compiled by Clang where it is installed: unoptimised, Clang builds our test
# objects in about four fifths of GCC's time (the 250 of a whole build on 13 cores: 2,454 s
# against 3,159), and test objects are nearly half of a cold build. The libraries and programs
# under test stay GCC's, as the product is built; both compilers use the same standard library
# and ABI. cmake/clang_test_compiler runs each such compile with Clang, leaving out GCC's own
# options. A braced list of one JSON value is that value to Clang but an array of it to GCC, so
# test helpers take lists as vectors. Its header image instantiates the templates it uses
# once, for every object that reads it (a small test batch: 4.8 s against 6.6). Not in the
# sanitizer and fuzz builds: one build, one compiler's runtime there.
option(TARVELLO_TEST_CLANG "Compile the test targets with Clang where installed" ON)
if(TARVELLO_TEST_CLANG AND NOT TARVELLO_SANITIZE AND NOT TARVELLO_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  find_program(TV_TEST_CLANG NAMES clang++ clang++-14)
endif()
function(tv_test_compiler target)
  if(TV_TEST_CLANG)
    set(launcher "${CMAKE_SOURCE_DIR}/cmake/clang_test_compiler" "${TV_TEST_CLANG}")
    if(CCACHE_PROGRAM)
      list(APPEND launcher "${CCACHE_PROGRAM}")
    endif()
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER "${launcher};--")
  endif()
endfunction()

# Test sources spend most of their compile time parsing GoogleTest, the standard
# library, JSON and Qt: a precompiled header cuts that by about a third. Each header
# image is some 190 MB, so the test targets share two of them, one for the native
# tests (which never see Qt) and one for the rest, built by small host targets of
# their own; a header per target filled 19 GB of build tree.
option(TARVELLO_TEST_PCH "Precompile the common headers of test targets" ON)
function(tv_test_precompiled_headers target)
  if(NOT TARVELLO_TEST_PCH)
    return()
  endif()
  set(headers <algorithm> <filesystem> <functional> <map> <memory> <optional> <string> <vector>
              <gtest/gtest.h> <gmock/gmock.h> <json_literals.hpp> <nlohmann/json.hpp>)
  string(FIND "${CMAKE_CURRENT_SOURCE_DIR}/" "${CMAKE_SOURCE_DIR}/native/" native_at)
  if(native_at EQUAL 0)
    set(host tv_test_pch_native)
  else()
    set(host tv_test_pch_qt)
    # What most of the App's tests include beside GoogleTest (QTest is left out: what it declares
    # depends on which Qt modules the test links).
    list(APPEND headers <QByteArray> <QCoreApplication> <QDateTime> <QFuture> <QList> <QString> <QWidget>
                        <QVBoxLayout> <QHBoxLayout> <QLabel> <QPainter> <QTimer> <QPointer> <QTemporaryDir>
                        <QDir> <QFile> <QFileInfo> <QApplication> <QAbstractButton> <QLineEdit> <QJsonArray>
                        <QJsonObject> <QJsonDocument> <QElapsedTimer> <QPromise> <QProcess> <cmath>)
  endif()
  if(NOT TARGET ${host})
    add_executable(${host} EXCLUDE_FROM_ALL "${CMAKE_SOURCE_DIR}/cmake/test_pch_host.cpp")
    target_link_libraries(${host} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main
                                          nlohmann_json::nlohmann_json)
    if(host STREQUAL "tv_test_pch_qt")
      target_link_libraries(${host} PRIVATE Qt6::Core)
      # Widgets' headers without its macros, which the tests that never link it lack.
      target_include_directories(${host} PRIVATE $<TARGET_PROPERTY:Qt6::Widgets,INTERFACE_INCLUDE_DIRECTORIES>)
    endif()
    tv_warnings(${host})
    tv_test_optimization(${host})
    tv_test_compiler(${host})
    tv_header_image_host(${host})
    target_precompile_headers(${host} PRIVATE ${headers})
  endif()
  tv_reuse_header_image(${target} ${host})
endfunction()

# What each long test program took on two cores (scripts/test-costs writes the table): CTest
# starts the costliest first, so that in a fresh clone, which has no timings of its own yet, the
# longest programs do not start last and run on alone at the end.
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/test_costs.txt" tv_test_cost_lines REGEX "^[a-z]")
foreach(line IN LISTS tv_test_cost_lines)
  string(REPLACE " " ";" fields "${line}")
  list(GET fields 0 cost_name)
  list(GET fields 1 cost_seconds)
  set(TV_TEST_COST_${cost_name} ${cost_seconds})
endforeach()

# The environment that gives a test or benchmark program user folders of its own in the build
# tree (<name>.home/), so that none writes into the machine user's Tarvello folders (the capture
# log the App shows, the audio caches) nor leaves a sound client's or Qt's runtime folder in /tmp
# (where no XDG_RUNTIME_DIR is set, as on a CI machine, Qt falls back to /tmp/runtime-<user>);
# a test that needs fresh ones makes its own. The runtime folder must exist, private to its
# owner, before the program starts: made here, and again by the tests' environment.
function(tv_own_user_folders name out)
  set(home "${CMAKE_CURRENT_BINARY_DIR}/${name}.home")
  file(MAKE_DIRECTORY "${home}/runtime")
  file(CHMOD "${home}/runtime" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  set(${out} "XDG_DATA_HOME=${home}/data" "XDG_CONFIG_HOME=${home}/config" "XDG_CACHE_HOME=${home}/cache"
             "XDG_STATE_HOME=${home}/state" "XDG_RUNTIME_DIR=${home}/runtime" "PULSE_RUNTIME_PATH=${home}/pulse"
             PARENT_SCOPE)
endfunction()

# Nothing left in HOME or the run's temporary folder: every test requires the fixture whose setup
# and cleanup list them (test_run_leftovers_before/_after), so the check runs around any selection
# of tests. tv_test calls it; a test registered with add_test calls it after. A test outside the
# check stops the configuration (tv_require_leftovers_check_everywhere, at the end of the top folder).
function(tv_checked_test name)
  set_property(TEST ${name} APPEND PROPERTY FIXTURES_REQUIRED tv_leftovers)
  set_property(GLOBAL APPEND PROPERTY TV_CHECKED_TESTS ${name})
endfunction()

function(tv_tests_below dir out)
  get_property(tests DIRECTORY "${dir}" PROPERTY TESTS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    tv_tests_below("${sub}" more)
    list(APPEND tests ${more})
  endforeach()
  set(${out} ${tests} PARENT_SCOPE)
endfunction()

function(tv_require_leftovers_check_everywhere)
  tv_tests_below("${CMAKE_SOURCE_DIR}" tests)
  get_property(checked GLOBAL PROPERTY TV_CHECKED_TESTS)
  list(REMOVE_ITEM tests test_run_leftovers_before test_run_leftovers_after ${checked})
  if(tests)
    list(JOIN tests ", " names)
    message(FATAL_ERROR "Tests outside the leftovers check: ${names}. Call tv_checked_test(<name>) after add_test.")
  endif()
endfunction()

# tv_test(name SOURCES ... [LIBS ...] [ENV VAR=value ...] [LABELS ...] [TIMEOUT s] [PARTS ...]):
# one GoogleTest executable per module, registered with CTest under its name. PARTS "suffix|VAR=value|..." runs the program as several
# tests, name_suffix each, with those variables added (GTEST_FILTER, or a variable of the
# program's own that picks its share): a long table on one core becomes shares that run side by
# side where the cores are free, as they are while the sanitizers' few tests run.
function(tv_test name)
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;LIBS;ENV;LABELS;PARTS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  # Each test ends with the user folders it began with (an object, so its registration links).
  if(NOT TARGET tv_test_environment)
    add_library(tv_test_environment OBJECT "${CMAKE_SOURCE_DIR}/cmake/test_environment.cpp")
    target_link_libraries(tv_test_environment PRIVATE GTest::gtest)
    tv_warnings(tv_test_environment)
  endif()
  target_link_libraries(${name} PRIVATE ${A_LIBS} tv_test_environment GTest::gtest GTest::gmock GTest::gtest_main)
  tv_warnings(${name})
  tv_test_optimization(${name})
  tv_test_compiler(${name})
  tv_test_precompiled_headers(${name})
  tv_unity(${name})
  tv_automoc_if_needed(${name})
  if(NOT A_PARTS)
    tv_register_test(${name} ${name} "${A_ENV}" "${A_LABELS}" "${A_TIMEOUT}")
  endif()
  foreach(part IN LISTS A_PARTS)
    string(REPLACE "|" ";" part_items "${part}")
    list(POP_FRONT part_items suffix)
    tv_register_test(${name}_${suffix} ${name} "${A_ENV};${part_items}" "${A_LABELS}" "${A_TIMEOUT}")
  endforeach()
endfunction()

function(tv_register_test name program extra_env labels timeout)
  add_test(NAME ${name} COMMAND ${program} WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  # Widgets built or shown off the UI thread end a test at once, in release builds too.
  # The checkout's folders reach the tests at run time (build_tree.hpp in native/testsupport and
  # app/testsupport/e2e): compiled in, they would make each clone's objects differ for the
  # compiler cache. Each test has user folders of its own, which ENV, coming last, may set
  # otherwise.
  tv_own_user_folders(${name} folders)
  # ONNX Runtime loaded inside a test program would write its telemetry's session file into
  # /tmp: the programs that ship switch it off in their main, a test program's main is
  # GoogleTest's.
  set(env "TARVELLO_PYTHON=${TARVELLO_PYTHON}" "QT_QPA_PLATFORM=offscreen" "TARVELLO_UI_THREAD_CHECKS=1"
          "TARVELLO_SOURCE_ROOT=${CMAKE_SOURCE_DIR}" "TARVELLO_BUILD_ROOT=${CMAKE_BINARY_DIR}"
          "ORT_DISABLE_TELEMETRY=1" ${folders} ${extra_env})
  if(TARVELLO_SANITIZE)
    list(APPEND env "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0" "UBSAN_OPTIONS=print_stacktrace=1")
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
  tv_checked_test(${name})
  if(labels)
    set_tests_properties(${name} PROPERTIES LABELS "${labels}")
  endif()
  if(DEFINED TV_TEST_COST_${name})
    set_tests_properties(${name} PROPERTIES COST ${TV_TEST_COST_${name}})
  endif()
  # Whole-program tests (label e2e) run beside the others: each has its own display (Xvfb
  # picks a free one), sound server, session bus, folders and local ports, and waits on the
  # window's own states, with a guard only against a run that stopped moving.
  if(NOT timeout)
    set(timeout 300)
  endif()
  # A machine of few cores runs each program longer, the more so beside other work: scripts/test
  # sets the factor by the cores it has.
  if(TARVELLO_TEST_TIMEOUT_SCALE GREATER 1)
    math(EXPR timeout "${timeout} * ${TARVELLO_TEST_TIMEOUT_SCALE}")
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${timeout})
endfunction()

# tv_benchmark(name SOURCES ... [LIBS ...] [ENV VAR=value ...]): never run by CTest, and left
# out of the default build: no test needs one, and on a cold two-core machine they cost some
# ten minutes of the build. The target `all-bench` builds every one (scripts/test does, once
# the tests pass, and runs each briefly; scripts/bench builds and runs them by name, in ENV);
# <build>/bench-programs.txt lists them as "name<TAB>program<TAB>VAR=value<TAB>...".
function(tv_benchmark name)
  if(NOT TARVELLO_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} EXCLUDE_FROM_ALL ${A_SOURCES})
  tv_bench_program(${name} "TARVELLO_PYTHON=${TARVELLO_PYTHON}" ${A_ENV})
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark benchmark::benchmark_main)
  tv_warnings(${name})
  tv_unity(${name})
  tv_automoc_if_needed(${name})
  tv_qt_precompiled_headers(${name})
endfunction()

# tv_app_module(name SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# One area of the App library. Headers are included from the app root
# ("data/language_registry.hpp", "engine/db/app_database.hpp"); every module is
# linked whole into the shared library tarvello_app that the host loads.
function(tv_app_module name)
  cmake_parse_arguments(A "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  tv_library(${name} SOURCES ${A_SOURCES} PUBLIC_LIBS ${A_PUBLIC_LIBS} PRIVATE_LIBS ${A_PRIVATE_LIBS}
             INCLUDE "${CMAKE_SOURCE_DIR}/app")
  set_property(GLOBAL APPEND PROPERTY TV_APP_MODULES ${name})
endfunction()

# tv_fuzz(name SOURCES ... [LIBS ...]): a libFuzzer target, built only with TARVELLO_FUZZ.
# Its seed corpus is the folder fuzz/corpus/<name> beside the sources; scripts/fuzz runs
# every target listed in <build>/fuzz-targets.txt ("name<TAB>binary<TAB>corpus").
function(tv_fuzz name)
  if(NOT TARVELLO_FUZZ)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  tv_warnings(${name})
  add_dependencies(fuzz ${name})
  set(corpus "${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${name}")
  if(NOT IS_DIRECTORY "${corpus}")
    message(FATAL_ERROR "fuzz target ${name} has no seed corpus at ${corpus}")
  endif()
  set_property(GLOBAL APPEND PROPERTY TV_FUZZ_TARGETS "${name}\t$<TARGET_FILE:${name}>\t${corpus}")
endfunction()

# A program of the benchmark set: built by `all-bench`, listed in bench-programs.txt with the
# environment it runs in (the remaining arguments, VAR=value each).
function(tv_bench_program name)
  if(NOT TARGET all-bench)
    add_custom_target(all-bench)
  endif()
  add_dependencies(all-bench ${name})
  # The roots and user folders as tv_test gives them: benchmarks share the tests' fixtures, which
  # read them at run time.
  tv_own_user_folders(${name} folders)
  list(JOIN folders "\t" folders)
  list(JOIN ARGN "\t" env)
  set(env "TARVELLO_SOURCE_ROOT=${CMAKE_SOURCE_DIR}\tTARVELLO_BUILD_ROOT=${CMAKE_BINARY_DIR}\t${folders}\t${env}")
  set_property(GLOBAL APPEND PROPERTY TV_BENCH_PROGRAMS "${name}\t$<TARGET_FILE:${name}>\t${env}")
endfunction()

# Writes the list of benchmark programs; called once, after every folder is added.
function(tv_write_bench_manifest)
  get_property(programs GLOBAL PROPERTY TV_BENCH_PROGRAMS)
  if(NOT TARGET all-bench)
    add_custom_target(all-bench)
  endif()
  list(JOIN programs "\n" text)
  file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/bench-programs.txt" CONTENT "${text}\n")
endfunction()

# Writes the list of fuzz targets; called once, after every folder is added.
function(tv_write_fuzz_manifest)
  if(NOT TARVELLO_FUZZ)
    return()
  endif()
  get_property(targets GLOBAL PROPERTY TV_FUZZ_TARGETS)
  list(JOIN targets "\n" text)
  file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/fuzz-targets.txt" CONTENT "${text}\n")
endfunction()
