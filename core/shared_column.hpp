#pragma once
// SharedColumn: one column of the chart's rows (values, record numbers, reception times), which
// copies of a description share until one of them writes to it. The window's chart view keeps a
// copy of the session's chart; with ten million rows a second set of columns would cost hundreds
// of megabytes, so the copy shares them, and the next drawing that changes a column gives that
// column to the session alone (clear() takes a new one without copying anything).
//   SharedColumn<int> a{1, 2};  SharedColumn<int> b = a;   => one vector, two holders
//   b.push_back(3);                                        => a reads 1 2, b reads 1 2 3
//
// Reads look like a const std::vector's. There is no writing operator[] on purpose: reading
// through one would have to copy a shared column, so a write is spelled Set(i, value), or
// Writable(i) for an item changed in place.

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <vector>

#include "core/huge_page_region.hpp"

namespace core {

template <typename T>
class SharedColumn final {
 public:
  using value_type = T;
  using const_iterator = typename std::vector<T>::const_iterator;
  using iterator = const_iterator;
  using size_type = std::size_t;

  SharedColumn() = default;
  SharedColumn(std::initializer_list<T> items) : items_(std::make_shared<std::vector<T>>(items)) {}
  explicit SharedColumn(std::vector<T> items)
      : items_(std::make_shared<std::vector<T>>(std::move(items))) {}
  SharedColumn& operator=(std::initializer_list<T> items) {
    items_ = std::make_shared<std::vector<T>>(items);
    return *this;
  }
  SharedColumn& operator=(std::vector<T> items) {
    items_ = std::make_shared<std::vector<T>>(std::move(items));
    return *this;
  }

  std::size_t size() const { return items_ ? items_->size() : 0; }
  bool empty() const { return size() == 0; }
  std::size_t capacity() const { return items_ ? items_->capacity() : 0; }
  const T& operator[](std::size_t i) const { return (*items_)[i]; }
  const T& front() const { return items_->front(); }
  const T& back() const { return items_->back(); }
  const T* data() const { return items_ ? items_->data() : nullptr; }
  const_iterator begin() const { return Items().begin(); }
  const_iterator end() const { return Items().end(); }
  const std::vector<T>& Items() const { return items_ ? *items_ : Empty(); }
  // Whether `other` holds this very column, not an equal one.
  bool SameAs(const SharedColumn& other) const { return items_ && items_ == other.items_; }
  // Whether another description holds this column too (for tests and measurements).
  bool Shared() const { return items_ && items_.use_count() > 1; }

  void clear() { items_.reset(); }
  // Room taken once for many rows is written front to back: it asks for huge pages.
  void reserve(std::size_t n) {
    std::vector<T>& items = Own(n);
    if (items.capacity() >= n) return;
    items.reserve(n);
    AdviseHugePages(items.data() + items.size(), (items.capacity() - items.size()) * sizeof(T));
  }
  void push_back(const T& item) { Own(size() + 1).push_back(item); }
  void resize(std::size_t n) { Own(n).resize(n); }
  void resize(std::size_t n, const T& item) { Own(n).resize(n, item); }
  void assign(std::size_t n, const T& item) {
    clear();
    Own(n).assign(n, item);
  }
  void Set(std::size_t i, const T& item) { Own(size())[i] = item; }
  T& Writable(std::size_t i) { return Own(size())[i]; }
  // The items for writing in place, this holder's alone, for a column filled by index: two
  // threads may write different items through it while nothing resizes or copies the column.
  T* WritableData() { return Own(size()).data(); }

  friend bool operator==(const SharedColumn& a, const SharedColumn& b) {
    return a.items_ == b.items_ || a.Items() == b.Items();
  }
  friend bool operator==(const SharedColumn& a, const std::vector<T>& b) { return a.Items() == b; }

 private:
  static const std::vector<T>& Empty() {
    static const std::vector<T> kEmpty;
    return kEmpty;
  }

  // The column for writing, this holder's alone; a shared one is copied first, with room for
  // `room` items so that the append that asked does not move it once more.
  std::vector<T>& Own(std::size_t room) {
    if (!items_) {
      items_ = std::make_shared<std::vector<T>>();
    } else if (items_.use_count() > 1) {
      auto own = std::make_shared<std::vector<T>>();
      own->reserve(std::max(room, items_->size() + items_->size() / 2));
      own->assign(items_->begin(), items_->end());
      items_ = std::move(own);
    }
    return *items_;
  }

  std::shared_ptr<std::vector<T>> items_;
};

}  // namespace core
