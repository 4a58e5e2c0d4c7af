#include "demo/runtime/kept_fresh.h"

namespace demo {

namespace {

// Constant-initialised, so it is in place before any KeptFresh of any file.
FreshValue* kept = nullptr;

}  // namespace

FreshValue::FreshValue(void* target, const void* initial, size_t bytes)
    : target_(target), initial_(initial), bytes_(bytes), next_(kept) {
  kept = this;
}

void RestoreFresh() {
  for (FreshValue* value = kept; value; value = value->next_) {
    std::memcpy(value->target_, value->initial_, value->bytes_);
  }
}

}  // namespace demo
