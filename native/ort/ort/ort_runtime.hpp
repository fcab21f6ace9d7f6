#pragma once
// The one owner of ONNX Runtime in a process: loads it once (remembering a failure), keeps one session per
// model file path, runs sessions on named tensors, and carries the lock that serialises model use.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "ort/shim.hpp"

namespace tarvello::ort {

enum class ElementType : int32_t { other = 0, float32 = 1, int64 = 7, float16 = 10, float64 = 11 };

class OrtError : public std::runtime_error {
  public:
    enum class Kind { runtimeUnavailable, inferenceFailed };
    OrtError(Kind kind, const std::string& text) : std::runtime_error(text), kind_(kind) {}
    Kind kind() const { return kind_; }

  private:
    Kind kind_;
};

class OrtRuntime {
  public:
    struct InputSpec {
        std::string name;
        ElementType type = ElementType::float32;
        std::vector<int64_t> dims;
        std::vector<float> floats;     // float32
        std::vector<int64_t> ints;     // int64
        std::vector<uint16_t> halves;  // float16 bit patterns

        bool isInt64() const { return type == ElementType::int64; }
        static InputSpec float32(std::string name, std::vector<int64_t> dims, std::vector<float> values);
        static InputSpec int64(std::string name, std::vector<int64_t> dims, std::vector<int64_t> values);
        static InputSpec float16(std::string name, std::vector<int64_t> dims, std::vector<uint16_t> values);
    };

    // One output: float, half and double tensors come back in `floats`, int64 tensors in `ints`.
    struct Output {
        std::string name;
        ElementType type = ElementType::float32;
        std::vector<float> floats;
        std::vector<int64_t> ints;
        std::vector<int64_t> dims;
    };

    struct TensorInfo {
        std::string name;
        ElementType type = ElementType::other;
        std::vector<int64_t> dims;  // -1 for a free dimension
        bool isInt64() const { return type == ElementType::int64; }
    };

    // Which output types a run hands back; the default is float outputs only.
    struct OutputTypes {
        uint32_t mask = TV_ORT_ACCEPT_FLOAT;
        static OutputTypes floatsOnly() { return {TV_ORT_ACCEPT_FLOAT}; }
        static OutputTypes allFloats() {
            return {TV_ORT_ACCEPT_FLOAT | TV_ORT_ACCEPT_FLOAT16 | TV_ORT_ACCEPT_DOUBLE};
        }
        static OutputTypes all() { return {allFloats().mask | TV_ORT_ACCEPT_INT64}; }
    };

    using Loader = std::function<TvOrt*(char* message, int32_t messageSize)>;

    static OrtRuntime& shared();

    // The loader defaults to tv_ort_create with no explicit path.
    explicit OrtRuntime(Loader loader = {});
    ~OrtRuntime();
    OrtRuntime(const OrtRuntime&) = delete;
    OrtRuntime& operator=(const OrtRuntime&) = delete;

    TvOrt* runtime();
    std::string loadError();

    TvOrtSession* session(const std::string& modelPath);
    std::vector<TensorInfo> inputInfos(TvOrtSession* session) const;
    std::vector<TensorInfo> outputInfos(TvOrtSession* session) const;
    std::vector<Output> run(const std::string& modelPath, const std::vector<InputSpec>& inputs,
                            OutputTypes types = OutputTypes::floatsOnly());
    std::size_t evictSessions();

    // Held around every run and eviction, and by callers around work that must not interleave with
    // another model use. Take it before any other lock of this class.
    std::recursive_mutex& modelAccessLock() { return modelAccessLock_; }

  private:
    Loader loader_;
    std::mutex lock_;
    std::recursive_mutex modelAccessLock_;
    TvOrt* ort_ = nullptr;
    bool loadAttempted_ = false;
    std::string loadError_ = "not attempted";
    std::map<std::string, TvOrtSession*> sessions_;
};

}  // namespace tarvello::ort
