// A fixed number of doubles that start at zero without being written: the
// storage comes from calloc, whose fresh pages are zero already, so a large
// table costs nothing until it is used. (A value-initialised std::array
// writes every zero, and on a virtual machine every page that a start-up
// touches costs tens of microseconds.)
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace engine {

template <std::size_t N>
class ZeroedArray {
 public:
  ZeroedArray() : values_(Allocate()) {}
  ZeroedArray(const ZeroedArray& other) : ZeroedArray() { CopyFrom(other); }
  // A move hands the storage over without copying it; the array moved from
  // holds none and may only be assigned to or destroyed.
  ZeroedArray(ZeroedArray&& other) noexcept : values_(std::exchange(other.values_, nullptr)) {}
  ZeroedArray& operator=(const ZeroedArray& other) {
    if (this == &other) return *this;
    if (values_ == nullptr) values_ = Allocate();
    CopyFrom(other);
    return *this;
  }
  ZeroedArray& operator=(ZeroedArray&& other) noexcept {
    std::swap(values_, other.values_);
    return *this;
  }
  ~ZeroedArray() { std::free(values_); }

  static constexpr std::size_t size() { return N; }
  double* data() { return values_; }
  const double* data() const { return values_; }
  double* begin() { return values_; }
  double* end() { return values_ + N; }
  const double* begin() const { return values_; }
  const double* end() const { return values_ + N; }
  double& operator[](std::size_t i) { return values_[i]; }
  const double& operator[](std::size_t i) const { return values_[i]; }
  void fill(double value) { std::fill(begin(), end(), value); }

 private:
  static double* Allocate() {
    auto* values = static_cast<double*>(std::calloc(N, sizeof(double)));
    if (values == nullptr) throw std::bad_alloc();
    return values;
  }
  // An array moved from reads as zeros.
  void CopyFrom(const ZeroedArray& other) {
    if (other.values_ == nullptr) {
      std::fill(begin(), end(), 0.0);
    } else {
      std::memcpy(values_, other.values_, N * sizeof(double));
    }
  }

  double* values_;
};

}  // namespace engine
