// The program module stays loaded once EXEC has loaded it, so a second run in
// the same host process would begin with whatever its statics were left at.
// Every writable static of the program therefore has a KeptFresh beside its
// definition, which notes the value the loaded image gives it; RestoreFresh
// puts all of them back, as the program's first step.
#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>

namespace demo {

class FreshValue {
 public:
  FreshValue(const FreshValue&) = delete;
  FreshValue& operator=(const FreshValue&) = delete;

 protected:
  FreshValue(void* target, const void* initial, size_t bytes);
  ~FreshValue() = default;

 private:
  friend void RestoreFresh();
  void* target_;
  const void* initial_;
  size_t bytes_;
  FreshValue* next_;
};

template <class T>
class KeptFresh final : FreshValue {
  static_assert(std::is_trivially_copyable_v<T>, "restored byte for byte");

 public:
  explicit KeptFresh(T& value) : FreshValue(&value, &initial_, sizeof(T)) {
    std::memcpy(&initial_, &value, sizeof(T));
  }

 private:
  T initial_;
};

// Every kept static back to its first value.
void RestoreFresh();

}  // namespace demo
