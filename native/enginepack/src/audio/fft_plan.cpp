#include "audio/fft_plan.hpp"

#include <fftw3.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "common/huge_pages.hpp"

namespace tarvello::engine::fft {
namespace {

thread_local bool refusePlans = false;

void makePlannerThreadSafe() {
    static std::once_flag once;
    std::call_once(once, [] { fftw_make_planner_thread_safe(); });
}

}  // namespace

std::optional<Buffer> Buffer::create(std::size_t size) {
    auto buffer = unset(size);
    if (buffer && size > 0) std::memset(static_cast<void*>(buffer->data()), 0, size * sizeof(fftw_complex));
    return buffer;
}

std::optional<Buffer> Buffer::unset(std::size_t size) {
    if (size == 0) return Buffer(nullptr, 0);
    if (size > SIZE_MAX / sizeof(fftw_complex)) return std::nullopt;
    void* memory = fftw_malloc(size * sizeof(fftw_complex));
    if (memory == nullptr) return std::nullopt;
    common::preferHugePages(memory, size * sizeof(fftw_complex));
    // fftw_complex is laid out as std::complex<double> (FFTW documents this).
    return Buffer(static_cast<std::complex<double>*>(memory), size);
}

Buffer::Buffer(Buffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

Buffer& Buffer::operator=(Buffer&& other) noexcept {
    if (this != &other) {
        if (data_ != nullptr) fftw_free(data_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

Buffer::~Buffer() {
    if (data_ != nullptr) fftw_free(data_);
}

std::optional<Plan> Plan::create(Buffer& workspace, bool inverse) {
    const std::size_t size = workspace.size();
    if (refusePlans || size == 0 || size > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
    makePlannerThreadSafe();
    // FFTW_ESTIMATE never overwrites the arrays while planning. Every Buffer comes
    // from fftw_malloc, so all share the alignment the plan was made for.
    auto* data = reinterpret_cast<fftw_complex*>(workspace.data());
    fftw_plan plan = fftw_plan_dft_1d(static_cast<int>(size), data, data,
                                      inverse ? FFTW_BACKWARD : FFTW_FORWARD, FFTW_ESTIMATE);
    if (plan == nullptr) return std::nullopt;
    return Plan(plan, size);
}

Plan::Plan(Plan&& other) noexcept
    : plan_(std::exchange(other.plan_, nullptr)), size_(std::exchange(other.size_, 0)) {}

Plan& Plan::operator=(Plan&& other) noexcept {
    if (this != &other) {
        if (plan_ != nullptr) fftw_destroy_plan(plan_);
        plan_ = std::exchange(other.plan_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

Plan::~Plan() {
    if (plan_ != nullptr) fftw_destroy_plan(plan_);
}

void Plan::execute(Buffer& buffer) const {
    if (buffer.size() != size_)
        throw std::invalid_argument("fft::Plan::execute: buffer length differs from the plan");
    auto* data = reinterpret_cast<fftw_complex*>(buffer.data());
    fftw_execute_dft(plan_, data, data);
}

std::optional<RealSpectrum> RealSpectrum::create(std::size_t size, Planning planning) {
    return made(size, planning, nullptr);
}

std::optional<RealSpectrum> RealSpectrum::holding(const std::vector<float>& signal, Planning planning) {
    return made(signal.size(), planning, signal.data());
}

std::optional<RealSpectrum> RealSpectrum::made(std::size_t size, Planning planning, const float* signal) {
    if (refusePlans || size == 0 || size > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
    makePlannerThreadSafe();
    RealSpectrum spectrum;
    const std::size_t doubles = 2 * (size / 2 + 1);  // room for the bins in place
    spectrum.samples_ = static_cast<double*>(fftw_malloc(doubles * sizeof(double)));
    if (spectrum.samples_ == nullptr) return std::nullopt;
    // A held signal is written once; only the bins' spare room is zeroed.
    const std::size_t written = signal == nullptr ? 0 : size;
    if (signal != nullptr) std::copy(signal, signal + size, spectrum.samples_);
    std::memset(spectrum.samples_ + written, 0, (doubles - written) * sizeof(double));
    spectrum.size_ = size;
    if (planning == Planning::eachOnUse) return spectrum;
    auto* bins = reinterpret_cast<fftw_complex*>(spectrum.samples_);
    const int n = static_cast<int>(size);
    // FFTW_ESTIMATE leaves the array alone while planning.
    spectrum.forward_ = fftw_plan_dft_r2c_1d(n, spectrum.samples_, bins, FFTW_ESTIMATE);
    spectrum.inverse_ = fftw_plan_dft_c2r_1d(n, bins, spectrum.samples_, FFTW_ESTIMATE);
    if (spectrum.forward_ == nullptr || spectrum.inverse_ == nullptr) return std::nullopt;
    return spectrum;
}

RealSpectrum::RealSpectrum(RealSpectrum&& other) noexcept
    : samples_(std::exchange(other.samples_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      forward_(std::exchange(other.forward_, nullptr)),
      inverse_(std::exchange(other.inverse_, nullptr)) {}

RealSpectrum& RealSpectrum::operator=(RealSpectrum&& other) noexcept {
    if (this != &other) {
        release();
        samples_ = std::exchange(other.samples_, nullptr);
        size_ = std::exchange(other.size_, 0);
        forward_ = std::exchange(other.forward_, nullptr);
        inverse_ = std::exchange(other.inverse_, nullptr);
    }
    return *this;
}

RealSpectrum::~RealSpectrum() {
    release();
}

void RealSpectrum::release() {
    if (forward_ != nullptr) fftw_destroy_plan(forward_);
    if (inverse_ != nullptr) fftw_destroy_plan(inverse_);
    if (samples_ != nullptr) fftw_free(samples_);
    forward_ = inverse_ = nullptr;
    samples_ = nullptr;
}

bool RealSpectrum::runOnce(bool inverse) {
    if (refusePlans || samples_ == nullptr) return false;
    auto* bins = reinterpret_cast<fftw_complex*>(samples_);
    const int n = static_cast<int>(size_);
    fftw_plan plan = inverse ? fftw_plan_dft_c2r_1d(n, bins, samples_, FFTW_ESTIMATE)
                             : fftw_plan_dft_r2c_1d(n, samples_, bins, FFTW_ESTIMATE);
    if (plan == nullptr) return false;
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    return true;
}

bool RealSpectrum::forward() {
    if (forward_ == nullptr) return runOnce(false);
    fftw_execute(forward_);
    return true;
}

bool RealSpectrum::inverse() {
    if (inverse_ == nullptr) return runOnce(true);
    fftw_execute(inverse_);
    return true;
}

ScopedPlanRefusal::ScopedPlanRefusal() : previous_(refusePlans) {
    refusePlans = true;
}
ScopedPlanRefusal::~ScopedPlanRefusal() {
    refusePlans = previous_;
}

}  // namespace tarvello::engine::fft
