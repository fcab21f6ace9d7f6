#pragma once
// Flat functions over ONNX Runtime, loaded at run time. Two opaque handles (runtime, session), plain
// records, 0/1 or null results and failure texts written into the caller's buffer: nothing is thrown
// and nothing is logged. Every handle and pointer argument is checked before it reaches the runtime,
// which does not check them itself.

#include <cstdint>

extern "C" {

struct TvOrt;
struct TvOrtSession;

// Element type numbers as ONNX Runtime numbers them.
enum : int32_t {
    TV_ORT_OTHER = 0,
    TV_ORT_FLOAT = 1,
    TV_ORT_INT64 = 7,
    TV_ORT_FLOAT16 = 10,
    TV_ORT_DOUBLE = 11,
};

// Output types tv_ort_run_typed hands back; tv_ort_run returns float outputs only.
enum : uint32_t {
    TV_ORT_ACCEPT_FLOAT = 1u << 0,
    TV_ORT_ACCEPT_FLOAT16 = 1u << 1,  // widened to float in floatData
    TV_ORT_ACCEPT_DOUBLE = 1u << 2,   // narrowed to float in floatData
    TV_ORT_ACCEPT_INT64 = 1u << 3,    // copied to intData
};

inline constexpr int TV_ORT_MAX_DIMS = 8;
inline constexpr int TV_ORT_NAME_SIZE = 128;

// One input tensor, made over `data` without copying; the buffer must stay valid until the run returns.
// elemType 7: 64-bit integers (8 bytes each); 10: half floats as their 16-bit patterns (2 bytes each);
// any other value: 32-bit floats (4 bytes each).
struct TvOrtInput {
    const char* name;
    int32_t elemType;
    const int64_t* dims;
    int32_t dimCount;
    const void* data;
    int64_t elemCount;
};

// One output tensor; the run fills records from the start. elemType is the model's element type.
struct TvOrtOutput {
    char name[TV_ORT_NAME_SIZE];
    int32_t elemType;
    int64_t dims[TV_ORT_MAX_DIMS];
    int32_t dimCount;
    float* floatData;  // float, half and double outputs; owned by the caller until tv_ort_free_outputs
    int64_t elemCount;
    int64_t* intData;  // int64 outputs; likewise
};

// Loads the library (the given path, then QUINDLE_ONNXRUNTIME_LIBRARY or else ONNXRUNTIME_LIBRARY, then the
// standard locations), picks API version 19 down to 11 and creates one environment. Never released.
TvOrt* tv_ort_create(const char* libraryPath, char* message, int32_t messageSize);
// The version text the loaded library reports ("" for null).
const char* tv_ort_version(const TvOrt* runtime);

TvOrtSession* tv_ort_session_create(TvOrt* runtime, const char* modelPath, char* message,
                                    int32_t messageSize);
void tv_ort_session_destroy(TvOrtSession* session);

int32_t tv_ort_session_input_count(const TvOrtSession* session);
int32_t tv_ort_session_input_info(const TvOrtSession* session, int32_t index, char* name, int32_t nameSize,
                                  int32_t* elemType, int64_t* dims, int32_t dimsCapacity, int32_t* dimCount);
int32_t tv_ort_session_output_count(const TvOrtSession* session);
int32_t tv_ort_session_output_info(const TvOrtSession* session, int32_t index, char* name, int32_t nameSize,
                                   int32_t* elemType, int64_t* dims, int32_t dimsCapacity, int32_t* dimCount);

int32_t tv_ort_run(TvOrtSession* session, const TvOrtInput* inputs, int32_t inputCount, TvOrtOutput* outputs,
                   int32_t outputCapacity, int32_t* outputCount, char* message, int32_t messageSize);
int32_t tv_ort_run_typed(TvOrtSession* session, const TvOrtInput* inputs, int32_t inputCount,
                         TvOrtOutput* outputs, int32_t outputCapacity, int32_t* outputCount,
                         uint32_t accepted, char* message, int32_t messageSize);
void tv_ort_free_outputs(TvOrtOutput* outputs, int32_t count);

}  // extern "C"
