// A vector that keeps its first N elements inside itself, so that the usual paragraph (one run)
// costs no allocation of its own. It offers the parts of std::vector the program uses.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace richtext {

// Keeps up to N elements in a byte buffer within the object and moves them to one heap block once
// more are needed. `data_` points at whichever storage is in use, so element access is the same
// for both, and comparing it with the buffer's address tells whether there is a block to free.
// Additions go through emplace_back, which builds in place while there is room and otherwise
// switches to a larger block. Growth invalidates iterators, pointers and references, and so does
// moving from a vector whose elements are inline.
template <typename T, std::size_t N>
class SmallVector {
  static_assert(N > 0 && N < 1024, "the inline capacity is for a few elements");
  // Plain operator new promises only this alignment, so a more strictly aligned T could end up
  // misplaced on the heap.
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "storage comes from operator new");

 public:
  using value_type = T;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = T&;
  using const_reference = const T&;
  using iterator = T*;
  using const_iterator = const T*;

  SmallVector() noexcept = default;
  SmallVector(std::initializer_list<T> items) { Append(items.begin(), items.end()); }
  SmallVector(const SmallVector& other) { Append(other.begin(), other.end()); }
  SmallVector(SmallVector&& other) noexcept { TakeFrom(other); }
  ~SmallVector() { Free(); }

  SmallVector& operator=(const SmallVector& other) {
    if (this != &other) {
      // Keeps the present storage, so a block that is already large enough is reused. Without the
      // self-check above, this would destroy the source before it is copied.
      clear();
      Append(other.begin(), other.end());
    }
    return *this;
  }
  SmallVector& operator=(SmallVector&& other) noexcept {
    if (this != &other) {
      Free();
      // Free leaves the old pointer, size and capacity in place; TakeFrom needs them reset,
      // because its inline case builds at `data_` and never sets the capacity.
      data_ = InlineData();
      size_ = 0;
      capacity_ = N;
      TakeFrom(other);
    }
    return *this;
  }
  SmallVector& operator=(std::initializer_list<T> items) {
    clear();
    Append(items.begin(), items.end());
    return *this;
  }

  iterator begin() noexcept { return data_; }
  iterator end() noexcept { return data_ + size_; }
  const_iterator begin() const noexcept { return data_; }
  const_iterator end() const noexcept { return data_ + size_; }
  T* data() noexcept { return data_; }
  const T* data() const noexcept { return data_; }

  size_type size() const noexcept { return size_; }
  size_type capacity() const noexcept { return capacity_; }
  bool empty() const noexcept { return size_ == 0; }

  T& operator[](size_type i) { return data_[i]; }
  const T& operator[](size_type i) const { return data_[i]; }
  T& at(size_type i) { return data_[CheckedIndex(i)]; }
  const T& at(size_type i) const { return data_[CheckedIndex(i)]; }
  T& front() { return data_[0]; }
  const T& front() const { return data_[0]; }
  T& back() { return data_[size_ - 1]; }
  const T& back() const { return data_[size_ - 1]; }

  void reserve(size_type wanted) {
    if (wanted > capacity_) Regrow(wanted);
  }

  template <typename... Args>
  T& emplace_back(Args&&... args) {
    if (size_ == capacity_) return EmplaceGrowing(std::forward<Args>(args)...);
    T* item = ConstructAt(data_ + size_, std::forward<Args>(args)...);
    ++size_;
    return *item;
  }
  void push_back(const T& item) { emplace_back(item); }
  void push_back(T&& item) { emplace_back(std::move(item)); }

  // The vector must not be empty: `size_` is unsigned and would wrap round.
  void pop_back() { std::destroy_at(data_ + --size_); }

  // Closes the gap by moving the tail down, then destroys the leftover slots. With 5 elements,
  // erasing [1, 3) moves elements 3 and 4 into slots 1 and 2, destroys slots 3 and 4 and leaves
  // size 3. Capacity stays the same.
  iterator erase(const_iterator first, const_iterator last) {
    T* const from = data_ + (first - data_);
    T* const to = data_ + (last - data_);
    // An empty range would otherwise move each tail element onto itself.
    if (from == to) return from;
    T* const newEnd = std::move(to, end(), from);
    std::destroy(newEnd, end());
    size_ = static_cast<std::uint32_t>(newEnd - data_);
    return from;
  }
  iterator erase(const_iterator position) { return erase(position, position + 1); }

  void clear() noexcept {
    std::destroy(begin(), end());
    size_ = 0;
  }

  friend bool operator==(const SmallVector& a, const SmallVector& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  T* InlineData() noexcept { return std::launder(reinterpret_cast<T*>(inline_)); }
  bool IsInline() const noexcept { return data_ == reinterpret_cast<const T*>(inline_); }

  // Aggregates such as Run are built from braces where the compiler does not yet build them
  // from parentheses.
  template <typename... Args>
  static T* ConstructAt(T* where, Args&&... args) {
    if constexpr (std::is_constructible_v<T, Args&&...>) {
      return std::construct_at(where, std::forward<Args>(args)...);
    } else {
      return ::new (static_cast<void*>(where)) T{std::forward<Args>(args)...};
    }
  }

  size_type CheckedIndex(size_type i) const {
    if (i >= size_) throw std::out_of_range("SmallVector::at");
    return i;
  }

  template <typename Iterator>
  void Append(Iterator first, Iterator last) {
    // Growing once up front keeps the loop from regrowing. The range must not lie in this vector,
    // since growth would destroy its elements.
    reserve(size_ + static_cast<size_type>(last - first));
    for (; first != last; ++first) emplace_back(*first);
  }

  // Moves the elements of `other` here; this vector must be empty with its inline storage.
  void TakeFrom(SmallVector& other) noexcept {
    // Inline elements live inside `other` and must be moved one by one; a heap block just changes
    // owner, leaving `other` empty on its inline storage.
    if (other.IsInline()) {
      std::uninitialized_move(other.begin(), other.end(), data_);
      size_ = other.size_;
      other.clear();
      return;
    }
    data_ = std::exchange(other.data_, other.InlineData());
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, static_cast<std::uint32_t>(N));
  }

  // Built before the elements move, so that an argument referring to one of them stays valid.
  template <typename... Args>
  [[gnu::noinline]] T& EmplaceGrowing(Args&&... args) {
    const size_type newCapacity = GrownCapacity(size_ + 1);
    T* const fresh = static_cast<T*>(::operator new(newCapacity * sizeof(T)));
    T* item;
    try {
      item = ConstructAt(fresh + size_, std::forward<Args>(args)...);
    } catch (...) {
      ::operator delete(fresh);
      throw;
    }
    // The new element already sits at index `size_`, so the old ones fill the slots below it.
    // `size_` goes up only after Adopt, which must destroy just the old elements.
    std::uninitialized_move(begin(), end(), fresh);
    Adopt(fresh, newCapacity);
    ++size_;
    return *item;
  }

  void Regrow(size_type wanted) {
    const size_type newCapacity = GrownCapacity(wanted);
    T* const fresh = static_cast<T*>(::operator new(newCapacity * sizeof(T)));
    std::uninitialized_move(begin(), end(), fresh);
    Adopt(fresh, newCapacity);
  }

  // At least doubles, so repeated appends seldom reallocate: from capacity 4, wanting 5 gives 8
  // and wanting 10 gives 10. Callers ask only for more than `capacity_`, which is therefore below
  // kMax, and its double still fits 32 bits.
  size_type GrownCapacity(size_type wanted) const {
    constexpr size_type kMax = std::numeric_limits<std::uint32_t>::max() / 2;
    if (wanted > kMax) throw std::length_error("SmallVector too long");
    return std::max<size_type>(wanted, 2 * size_type{capacity_});
  }

  // Takes `fresh` (holding moved copies of the elements) as the storage.
  void Adopt(T* fresh, size_type newCapacity) noexcept {
    // The moved-from elements still need destroying, and the old block must be released before
    // `data_` is overwritten. `size_` is left to the caller.
    std::destroy(begin(), end());
    if (!IsInline()) ::operator delete(data_);
    data_ = fresh;
    capacity_ = static_cast<std::uint32_t>(newCapacity);
  }

  void Free() noexcept {
    std::destroy(begin(), end());
    if (!IsInline()) ::operator delete(data_);
  }

  T* data_ = InlineData();
  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = N;
  // Raw bytes, so no T exists here until one is added and T needs no default constructor.
  alignas(T) unsigned char inline_[N * sizeof(T)];
};

}  // namespace richtext
