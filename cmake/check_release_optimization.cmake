# Configures a packaging build (TARVELLO_DEVELOPER_BUILD=OFF) of the checkout SOURCE in the
# folder WORK, builds nothing, and fails unless an App library's objects are compiled at -O1
# there. Developer builds compile the Qt side at -O0 (CMakeLists.txt says why); a packaging
# build that took that over would ship a slower App without any test noticing.
# cmake -DSOURCE=<checkout> -DWORK=<scratch folder> -P check_release_optimization.cmake
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${WORK}" -G Ninja -DCMAKE_BUILD_TYPE=Release
                        -DTARVELLO_DEVELOPER_BUILD=OFF -DTARVELLO_BENCHMARKS=OFF
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the packaging build does not configure:\n${output}")
endif()
# One App library (the settings) stands for the Qt side: every one takes the same flags.
file(STRINGS "${WORK}/compile_commands.json" commands REGEX "\"command\".*/tv_app_settings\\.dir/")
file(REMOVE_RECURSE "${WORK}")
if(NOT commands)
  message(FATAL_ERROR "the packaging build has no object of tv_app_settings")
endif()
foreach(command IN LISTS commands)
  # The last level given is the one GCC uses.
  string(REGEX MATCHALL " -O[0-3sgz]?" levels "${command}")
  list(POP_BACK levels level)
  if(NOT level STREQUAL " -O1")
    message(FATAL_ERROR "the packaging build compiles the App at${level}, not -O1:\n${command}")
  endif()
endforeach()
message(STATUS "the packaging build compiles the App at -O1")
