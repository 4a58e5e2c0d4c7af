// An array of records in a DOS memory block of its own, reached through a host
// pointer: the program's large tables live in conventional memory, where a
// failed allocation is a real "No hay memoria suficiente" and a block left
// behind shows at exit.
#pragma once

#include <cstdint>
#include <cstring>

#include "doslib/far_memory.h"

namespace demo {

template <typename T>
struct FarArray {
  dos::FarPtr block{};  // seg 0: nothing allocated
  T* items = nullptr;

  T& operator[](int i) const { return items[i]; }
  bool allocated() const { return block.seg != 0; }
};

// count records, all bytes zero; false when DOS has no block that large (the
// array stays empty).
template <typename T>
bool FarArrayAlloc(FarArray<T>& array, uint32_t count) {
  dos::FarPtr block = dos::FarAlloc(count * uint32_t(sizeof(T)));
  if (block.seg == 0) return false;
  array.block = block;
  array.items = reinterpret_cast<T*>(dos::HostPtr(block));
  std::memset(static_cast<void*>(array.items), 0, count * sizeof(T));
  return true;
}

template <typename T>
void FarArrayFree(FarArray<T>& array) {
  if (array.block.seg != 0) dos::FarFree(array.block);
  array = {};
}

}  // namespace demo
