#pragma once
// FFTW plans and buffers for the engine's spectral code. Plans are made with
// FFTW's thread-safe planner, so analyses may plan concurrently; executing a
// plan is thread-safe in FFTW anyway.
#include <complex>
#include <cstddef>
#include <optional>
#include <vector>

struct fftw_plan_s;

namespace tarvello::engine::fft {

// A zero-initialised, SIMD-aligned array of complex doubles.
class Buffer {
  public:
    // Absent when the memory cannot be had.
    static std::optional<Buffer> create(std::size_t size);
    // Its values unset, for a caller that writes every one before it is read: a long
    // buffer's pages are then first touched where the caller chooses, not here.
    static std::optional<Buffer> unset(std::size_t size);
    Buffer(Buffer&& other) noexcept;
    Buffer& operator=(Buffer&& other) noexcept;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    ~Buffer();

    std::complex<double>* data() { return data_; }
    const std::complex<double>* data() const { return data_; }
    std::complex<double>& operator[](std::size_t i) { return data_[i]; }
    const std::complex<double>& operator[](std::size_t i) const { return data_[i]; }
    std::size_t size() const { return size_; }

  private:
    Buffer(std::complex<double>* data, std::size_t size) : data_(data), size_(size) {}
    std::complex<double>* data_ = nullptr;
    std::size_t size_ = 0;
};

// An unscaled complex-to-complex transform of one length and direction, run in
// place on any Buffer of that length. Reuse one plan for many frames.
class Plan {
  public:
    // A plan for buffers of workspace's length, made without touching its
    // contents. Absent when FFTW cannot set the transform up.
    static std::optional<Plan> create(Buffer& workspace, bool inverse);
    Plan(Plan&& other) noexcept;
    Plan& operator=(Plan&& other) noexcept;
    Plan(const Plan&) = delete;
    Plan& operator=(const Plan&) = delete;
    ~Plan();

    std::size_t size() const { return size_; }
    // buffer.size() must equal size().
    void execute(Buffer& buffer) const;

  private:
    Plan(fftw_plan_s* plan, std::size_t size) : plan_(plan), size_(size) {}
    fftw_plan_s* plan_ = nullptr;
    std::size_t size_ = 0;
};

// A real signal of one length and its half spectrum (size / 2 + 1 bins) in one
// SIMD-aligned array, with the forward and inverse transforms planned for it:
// memory of about one signal's worth of doubles, any length.
class RealSpectrum {
  public:
    // kept: both transforms planned at once, for many runs. eachOnUse: each
    // transform planned when run and let go after, for a signal transformed once
    // each way: the tables of only one plan (for a long signal larger than the
    // signal itself) are held at a time.
    enum class Planning { kept, eachOnUse };
    // Zero-filled. Absent when the memory cannot be had or (kept) FFTW cannot plan.
    static std::optional<RealSpectrum> create(std::size_t size, Planning planning = Planning::kept);
    // Holding `signal` as its samples, written once. Absent as for create().
    static std::optional<RealSpectrum> holding(const std::vector<float>& signal,
                                               Planning planning = Planning::kept);
    RealSpectrum(RealSpectrum&& other) noexcept;
    RealSpectrum& operator=(RealSpectrum&& other) noexcept;
    RealSpectrum(const RealSpectrum&) = delete;
    RealSpectrum& operator=(const RealSpectrum&) = delete;
    ~RealSpectrum();

    std::size_t size() const { return size_; }
    std::size_t binCount() const { return size_ / 2 + 1; }
    // The signal: size() values, valid before forward() and after inverse().
    double* samples() { return samples_; }
    // The bins: binCount() values, valid after forward() and before inverse().
    std::complex<double>* bins() { return reinterpret_cast<std::complex<double>*>(samples_); }
    // Unscaled: inverse(forward(x)) is size() * x. False, the data untouched,
    // when an eachOnUse transform cannot be planned.
    bool forward();
    bool inverse();

  private:
    RealSpectrum() = default;
    static std::optional<RealSpectrum> made(std::size_t size, Planning planning, const float* signal);
    void release();
    bool runOnce(bool inverse);
    double* samples_ = nullptr;
    std::size_t size_ = 0;
    fftw_plan_s* forward_ = nullptr;
    fftw_plan_s* inverse_ = nullptr;
};

// While one is alive, Plan::create, RealSpectrum::create and RealSpectrum::holding fail on the
// constructing thread. Lets tests reach the paths taken when FFTW cannot set a transform up.
class ScopedPlanRefusal {
  public:
    ScopedPlanRefusal();
    ~ScopedPlanRefusal();
    ScopedPlanRefusal(const ScopedPlanRefusal&) = delete;
    ScopedPlanRefusal& operator=(const ScopedPlanRefusal&) = delete;

  private:
    bool previous_;
};

}  // namespace tarvello::engine::fft
