// A short list of unit or group indexes, as commands and orders address them: the first few are kept in
// place, so copying a command or an order with a few addressees (every command the built-in commander
// gives) allocates nothing; a longer list lives on the heap.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <span>
#include <utility>
#include <vector>

namespace qor::battle {

class IdList {
 public:
  using value_type = int32_t;
  using size_type = size_t;
  using difference_type = std::ptrdiff_t;
  using reference = int32_t&;
  using const_reference = const int32_t&;
  using pointer = int32_t*;
  using const_pointer = const int32_t*;
  using iterator = int32_t*;
  using const_iterator = const int32_t*;

  // How many indexes are kept in place.
  static constexpr size_t kInPlace = 4;

  IdList() = default;
  IdList(std::initializer_list<int32_t> ids) { assign(ids.begin(), ids.end()); }
  // Implicit, so a list can be given wherever a command or an order takes one.
  IdList(const std::vector<int32_t>& ids) { assign(ids.begin(), ids.end()); }  // NOLINT(google-explicit-constructor)
  IdList(std::span<const int32_t> ids) { assign(ids.begin(), ids.end()); }     // NOLINT(google-explicit-constructor)
  IdList(const IdList& other) { assign(other.begin(), other.end()); }
  // Takes everything of `other`, which is left empty.
  IdList(IdList&& other) noexcept { Take(other); }
  IdList& operator=(const IdList& other) {
    if (this != &other) assign(other.begin(), other.end());
    return *this;
  }
  IdList& operator=(IdList&& other) noexcept {
    if (this != &other) Take(other);
    return *this;
  }
  IdList& operator=(std::initializer_list<int32_t> ids) {
    assign(ids.begin(), ids.end());
    return *this;
  }
  ~IdList() = default;

  template <class It>
  void assign(It first, It last) {
    const auto count = static_cast<size_t>(std::distance(first, last));
    if (count <= kInPlace) {
      std::copy(first, last, inPlace_.begin());
      heap_.clear();
    } else {
      heap_.assign(first, last);
    }
    size_ = count;
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  int32_t* data() { return OnHeap() ? heap_.data() : inPlace_.data(); }
  const int32_t* data() const { return OnHeap() ? heap_.data() : inPlace_.data(); }
  iterator begin() { return data(); }
  iterator end() { return data() + size_; }
  const_iterator begin() const { return data(); }
  const_iterator end() const { return data() + size_; }
  int32_t& operator[](size_t i) { return data()[i]; }
  const int32_t& operator[](size_t i) const { return data()[i]; }
  int32_t& front() { return data()[0]; }
  const int32_t& front() const { return data()[0]; }
  int32_t& back() { return data()[size_ - 1]; }
  const int32_t& back() const { return data()[size_ - 1]; }

  void clear() {
    heap_.clear();
    size_ = 0;
  }
  void push_back(int32_t id) {
    if (size_ < kInPlace) {
      inPlace_[size_] = id;
    } else {
      if (size_ == kInPlace) heap_.assign(inPlace_.begin(), inPlace_.end());
      heap_.push_back(id);
    }
    ++size_;
  }
  // Removes [first, last); answers where the entries after them now begin.
  iterator erase(const_iterator first, const_iterator last) {
    const auto at = static_cast<size_t>(first - begin());
    const auto count = static_cast<size_t>(last - first);
    int32_t* base = data();
    std::copy(base + at + count, base + size_, base + at);
    size_ -= count;
    if (OnHeapStorage() && size_ <= kInPlace) {
      std::copy(heap_.begin(), heap_.begin() + static_cast<std::ptrdiff_t>(size_), inPlace_.begin());
      heap_.clear();
    } else if (OnHeapStorage()) {
      heap_.resize(size_);
    }
    return begin() + at;
  }
  // Removes every entry the test holds for, keeping the others in order.
  template <class Test>
  void EraseIf(Test&& test) {
    erase(std::remove_if(begin(), end(), test), end());
  }

  friend bool operator==(const IdList& a, const IdList& b) { return std::ranges::equal(a, b); }
  friend bool operator==(const IdList& a, const std::vector<int32_t>& b) { return std::ranges::equal(a, b); }

 private:
  bool OnHeap() const { return size_ > kInPlace; }
  // Whether the entries are still in `heap_` while an erase shortens the list.
  bool OnHeapStorage() const { return !heap_.empty(); }
  void Take(IdList& other) {
    inPlace_ = other.inPlace_;
    heap_ = std::move(other.heap_);
    size_ = other.size_;
    other.heap_.clear();
    other.size_ = 0;
  }

  std::array<int32_t, kInPlace> inPlace_{};
  // Every entry once the list holds more than kInPlace; empty otherwise.
  std::vector<int32_t> heap_;
  size_t size_ = 0;
};

}  // namespace qor::battle
