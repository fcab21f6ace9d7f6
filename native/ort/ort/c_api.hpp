#pragma once
// Our own declarations of the part of ONNX Runtime's C API that the shim calls. The library is loaded
// with dlopen and never linked, so nothing here comes from its headers: the API table is an array of
// function pointers whose order is fixed across releases, and each entry is read by its index.

#include <cstddef>
#include <cstdint>

namespace tarvello::ort::capi {

struct OrtStatus;
struct OrtEnv;
struct OrtSessionOptions;
struct OrtSession;
struct OrtRunOptions;
struct OrtValue;
struct OrtTypeInfo;
struct OrtTensorTypeAndShapeInfo;
struct OrtMemoryInfo;
struct OrtAllocator;

struct OrtApiBase {
    const void* (*GetApi)(uint32_t version);
    const char* (*GetVersionString)();
};
using GetApiBaseFn = const OrtApiBase* (*)();

inline constexpr uint32_t kNewestApiVersion = 19;
inline constexpr uint32_t kOldestApiVersion = 11;

inline constexpr int kLogWarning = 2;
inline constexpr int kGraphOptimizeAll = 99;
inline constexpr int kArenaAllocator = 1;
inline constexpr int kMemTypeDefault = 0;

// Element type numbers of the C API.
inline constexpr int32_t kFloat = 1;
inline constexpr int32_t kInt64 = 7;
inline constexpr int32_t kFloat16 = 10;
inline constexpr int32_t kDouble = 11;

// Table indices of the entries we call.
enum Entry : std::size_t {
    GetErrorMessage = 2,
    CreateEnv = 3,
    CreateSession = 7,
    Run = 9,
    CreateSessionOptions = 10,
    SetSessionGraphOptimizationLevel = 23,
    SetIntraOpNumThreads = 24,
    SessionGetInputCount = 30,
    SessionGetOutputCount = 31,
    SessionGetInputTypeInfo = 33,
    SessionGetOutputTypeInfo = 34,
    SessionGetInputName = 36,
    SessionGetOutputName = 37,
    CreateTensorWithDataAsOrtValue = 49,
    GetTensorMutableData = 51,
    CastTypeInfoToTensorInfo = 55,
    GetTensorElementType = 60,
    GetDimensionsCount = 61,
    GetDimensions = 62,
    GetTensorShapeElementCount = 64,
    GetTensorTypeAndShape = 65,
    CreateCpuMemoryInfo = 69,
    AllocatorFree = 76,
    GetAllocatorWithDefaultOptions = 78,
    ReleaseEnv = 92,
    ReleaseStatus = 93,
    ReleaseMemoryInfo = 94,
    ReleaseSession = 95,
    ReleaseValue = 96,
    ReleaseTypeInfo = 98,
    ReleaseTensorTypeAndShapeInfo = 99,
    ReleaseSessionOptions = 100,
};

// Every entry the shim calls, so a table can be checked whole before it is used.
inline constexpr Entry kUsedEntries[] = {GetErrorMessage,
                                         CreateEnv,
                                         CreateSession,
                                         Run,
                                         CreateSessionOptions,
                                         SetSessionGraphOptimizationLevel,
                                         SetIntraOpNumThreads,
                                         SessionGetInputCount,
                                         SessionGetOutputCount,
                                         SessionGetInputTypeInfo,
                                         SessionGetOutputTypeInfo,
                                         SessionGetInputName,
                                         SessionGetOutputName,
                                         CreateTensorWithDataAsOrtValue,
                                         GetTensorMutableData,
                                         CastTypeInfoToTensorInfo,
                                         GetTensorElementType,
                                         GetDimensionsCount,
                                         GetDimensions,
                                         GetTensorShapeElementCount,
                                         GetTensorTypeAndShape,
                                         CreateCpuMemoryInfo,
                                         AllocatorFree,
                                         GetAllocatorWithDefaultOptions,
                                         ReleaseEnv,
                                         ReleaseStatus,
                                         ReleaseMemoryInfo,
                                         ReleaseSession,
                                         ReleaseValue,
                                         ReleaseTypeInfo,
                                         ReleaseTensorTypeAndShapeInfo,
                                         ReleaseSessionOptions};

// Typed access to one API table.
class Api {
  public:
    explicit Api(const void* table) : table_(static_cast<void* const*>(table)) {}

    bool complete() const {
        for (Entry e : kUsedEntries) {
            if (table_[e] == nullptr) return false;
        }
        return true;
    }

    const char* getErrorMessage(const OrtStatus* s) const {
        return at<const char* (*)(const OrtStatus*)>(GetErrorMessage)(s);
    }
    OrtStatus* createEnv(int level, const char* logId, OrtEnv** out) const {
        return at<OrtStatus* (*)(int, const char*, OrtEnv**)>(CreateEnv)(level, logId, out);
    }
    OrtStatus* createSession(const OrtEnv* env, const char* path, const OrtSessionOptions* options,
                             OrtSession** out) const {
        return at<OrtStatus* (*)(const OrtEnv*, const char*, const OrtSessionOptions*, OrtSession**)>(
            CreateSession)(env, path, options, out);
    }
    OrtStatus* run(OrtSession* session, const char* const* inputNames, const OrtValue* const* inputs,
                   std::size_t inputCount, const char* const* outputNames, std::size_t outputCount,
                   OrtValue** outputs) const {
        return at<OrtStatus* (*)(OrtSession*, const OrtRunOptions*, const char* const*,
                                 const OrtValue* const*, std::size_t, const char* const*, std::size_t,
                                 OrtValue**)>(Run)(session, nullptr, inputNames, inputs, inputCount,
                                                   outputNames, outputCount, outputs);
    }
    OrtStatus* createSessionOptions(OrtSessionOptions** out) const {
        return at<OrtStatus* (*)(OrtSessionOptions**)>(CreateSessionOptions)(out);
    }
    OrtStatus* setGraphOptimizationLevel(OrtSessionOptions* o, int level) const {
        return at<OrtStatus* (*)(OrtSessionOptions*, int)>(SetSessionGraphOptimizationLevel)(o, level);
    }
    OrtStatus* setIntraOpNumThreads(OrtSessionOptions* o, int threads) const {
        return at<OrtStatus* (*)(OrtSessionOptions*, int)>(SetIntraOpNumThreads)(o, threads);
    }
    OrtStatus* sessionCount(bool inputs, const OrtSession* s, std::size_t* out) const {
        return at<OrtStatus* (*)(const OrtSession*, std::size_t*)>(inputs ? SessionGetInputCount
                                                                          : SessionGetOutputCount)(s, out);
    }
    OrtStatus* sessionTypeInfo(bool inputs, const OrtSession* s, std::size_t i, OrtTypeInfo** out) const {
        return at<OrtStatus* (*)(const OrtSession*, std::size_t, OrtTypeInfo**)>(
            inputs ? SessionGetInputTypeInfo : SessionGetOutputTypeInfo)(s, i, out);
    }
    OrtStatus* sessionName(bool inputs, const OrtSession* s, std::size_t i, OrtAllocator* a,
                           char** out) const {
        return at<OrtStatus* (*)(const OrtSession*, std::size_t, OrtAllocator*, char**)>(
            inputs ? SessionGetInputName : SessionGetOutputName)(s, i, a, out);
    }
    OrtStatus* createTensorWithData(const OrtMemoryInfo* info, void* data, std::size_t bytes,
                                    const int64_t* shape, std::size_t rank, int type, OrtValue** out) const {
        return at<OrtStatus* (*)(const OrtMemoryInfo*, void*, std::size_t, const int64_t*, std::size_t, int,
                                 OrtValue**)>(CreateTensorWithDataAsOrtValue)(info, data, bytes, shape, rank,
                                                                              type, out);
    }
    OrtStatus* getTensorMutableData(OrtValue* v, void** out) const {
        return at<OrtStatus* (*)(OrtValue*, void**)>(GetTensorMutableData)(v, out);
    }
    OrtStatus* castTypeInfoToTensorInfo(const OrtTypeInfo* t, const OrtTensorTypeAndShapeInfo** out) const {
        return at<OrtStatus* (*)(const OrtTypeInfo*, const OrtTensorTypeAndShapeInfo**)>(
            CastTypeInfoToTensorInfo)(t, out);
    }
    OrtStatus* getElementType(const OrtTensorTypeAndShapeInfo* t, int* out) const {
        return at<OrtStatus* (*)(const OrtTensorTypeAndShapeInfo*, int*)>(GetTensorElementType)(t, out);
    }
    OrtStatus* getDimensionsCount(const OrtTensorTypeAndShapeInfo* t, std::size_t* out) const {
        return at<OrtStatus* (*)(const OrtTensorTypeAndShapeInfo*, std::size_t*)>(GetDimensionsCount)(t, out);
    }
    OrtStatus* getDimensions(const OrtTensorTypeAndShapeInfo* t, int64_t* dims, std::size_t n) const {
        return at<OrtStatus* (*)(const OrtTensorTypeAndShapeInfo*, int64_t*, std::size_t)>(GetDimensions)(
            t, dims, n);
    }
    OrtStatus* getElementCount(const OrtTensorTypeAndShapeInfo* t, std::size_t* out) const {
        return at<OrtStatus* (*)(const OrtTensorTypeAndShapeInfo*, std::size_t*)>(GetTensorShapeElementCount)(
            t, out);
    }
    OrtStatus* getTensorTypeAndShape(const OrtValue* v, OrtTensorTypeAndShapeInfo** out) const {
        return at<OrtStatus* (*)(const OrtValue*, OrtTensorTypeAndShapeInfo**)>(GetTensorTypeAndShape)(v,
                                                                                                       out);
    }
    OrtStatus* createCpuMemoryInfo(int allocator, int memType, OrtMemoryInfo** out) const {
        return at<OrtStatus* (*)(int, int, OrtMemoryInfo**)>(CreateCpuMemoryInfo)(allocator, memType, out);
    }
    OrtStatus* allocatorFree(OrtAllocator* a, void* p) const {
        return at<OrtStatus* (*)(OrtAllocator*, void*)>(AllocatorFree)(a, p);
    }
    OrtStatus* defaultAllocator(OrtAllocator** out) const {
        return at<OrtStatus* (*)(OrtAllocator**)>(GetAllocatorWithDefaultOptions)(out);
    }
    void releaseEnv(OrtEnv* p) const { at<void (*)(OrtEnv*)>(ReleaseEnv)(p); }
    void releaseStatus(OrtStatus* p) const { at<void (*)(OrtStatus*)>(ReleaseStatus)(p); }
    void releaseMemoryInfo(OrtMemoryInfo* p) const { at<void (*)(OrtMemoryInfo*)>(ReleaseMemoryInfo)(p); }
    void releaseSession(OrtSession* p) const { at<void (*)(OrtSession*)>(ReleaseSession)(p); }
    void releaseValue(OrtValue* p) const { at<void (*)(OrtValue*)>(ReleaseValue)(p); }
    void releaseTypeInfo(OrtTypeInfo* p) const { at<void (*)(OrtTypeInfo*)>(ReleaseTypeInfo)(p); }
    void releaseTensorInfo(OrtTensorTypeAndShapeInfo* p) const {
        at<void (*)(OrtTensorTypeAndShapeInfo*)>(ReleaseTensorTypeAndShapeInfo)(p);
    }
    void releaseSessionOptions(OrtSessionOptions* p) const {
        at<void (*)(OrtSessionOptions*)>(ReleaseSessionOptions)(p);
    }

  private:
    template <typename Fn>
    Fn at(Entry e) const {
        return reinterpret_cast<Fn>(table_[e]);
    }
    void* const* table_;
};

}  // namespace tarvello::ort::capi
