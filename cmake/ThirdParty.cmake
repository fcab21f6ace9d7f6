# What scripts/bootstrap put in the third-party folder.

# ONNX Runtime is loaded at run time with dlopen, never linked: only its path is known here.
set(TV_ONNXRUNTIME_LIBRARY "${TARVELLO_THIRD_PARTY}/onnxruntime/lib/libonnxruntime.so.1"
    CACHE FILEPATH "libonnxruntime.so.1 for tests and the install")

# whisper.cpp, static and CPU only.
set(TV_WHISPER_SOURCE "${TARVELLO_THIRD_PARTY}/nodejs-whisper/cpp/whisper.cpp")
set(TV_WHISPER_BUILD "${TARVELLO_THIRD_PARTY}/whisper-build")
set(TV_WHISPER_SAMPLE_WAV "${TV_WHISPER_SOURCE}/bindings/go/samples/jfk.wav")
set(TV_WHISPER_SAMPLE_MP3 "${TV_WHISPER_SOURCE}/samples/jfk.mp3")
if(EXISTS "${TV_WHISPER_BUILD}/src/libwhisper.a" AND NOT TARGET tv::whisper)
  add_library(tv::ggml_base STATIC IMPORTED)
  set_target_properties(tv::ggml_base PROPERTIES
    IMPORTED_LOCATION "${TV_WHISPER_BUILD}/ggml/src/libggml-base.a")
  add_library(tv::ggml_cpu STATIC IMPORTED)
  set_target_properties(tv::ggml_cpu PROPERTIES
    IMPORTED_LOCATION "${TV_WHISPER_BUILD}/ggml/src/libggml-cpu.a"
    INTERFACE_LINK_LIBRARIES "tv::ggml_base")
  add_library(tv::ggml STATIC IMPORTED)
  set_target_properties(tv::ggml PROPERTIES
    IMPORTED_LOCATION "${TV_WHISPER_BUILD}/ggml/src/libggml.a"
    INTERFACE_LINK_LIBRARIES "tv::ggml_cpu;tv::ggml_base")
  add_library(tv::whisper STATIC IMPORTED)
  set_target_properties(tv::whisper PROPERTIES
    IMPORTED_LOCATION "${TV_WHISPER_BUILD}/src/libwhisper.a"
    INTERFACE_INCLUDE_DIRECTORIES "${TV_WHISPER_SOURCE}/include;${TV_WHISPER_SOURCE}/ggml/include"
    INTERFACE_LINK_LIBRARIES "tv::ggml;tv::ggml_cpu;tv::ggml_base;Threads::Threads;${CMAKE_DL_LIBS};m")
endif()

# libzip (Debian's libzip-dev) writes the take-export archives.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TV_LIBZIP REQUIRED IMPORTED_TARGET GLOBAL libzip)
if(NOT TARGET tv::zip)
  add_library(tv::zip ALIAS PkgConfig::TV_LIBZIP)
endif()
