#pragma once

#include <utility>

// A pointer that is handed to `give_back` at the end of its scope, unless it is null or has been
// released. Whatever is still owned when boot services end must never reach that end of scope.
template <typename T, void (*give_back)(T*)>
class owned {
 public:
  explicit owned(T* pointer = nullptr) : pointer_(pointer) {}
  owned(const owned&) = delete;
  owned& operator=(const owned&) = delete;
  ~owned() {
    if (pointer_ != nullptr) {
      give_back(pointer_);
    }
  }

  T* get() const { return pointer_; }
  T* operator->() const { return pointer_; }

  // Starts owning `pointer`; nothing may be owned yet.
  void adopt(T* pointer) { pointer_ = pointer; }

  // Ends the ownership and keeps the thing itself.
  T* release() { return std::exchange(pointer_, nullptr); }

 private:
  T* pointer_;
};
