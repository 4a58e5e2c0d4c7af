// Where the parts of a program module lie in its file, for the tests that
// damage one byte in each: the ELF header, the program headers, the dynamic
// section, the dynamic symbols, their names and their hash table, and the code.
#pragma once

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tovek::test {

struct ModuleRegion {
  std::string name;
  size_t offset;
  size_t size;
};

inline std::string ReadModule(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

template <typename T>
T ReadAt(const std::string& bytes, size_t at) {
  T value{};
  if (at + sizeof value <= bytes.size()) std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

inline std::vector<ModuleRegion> ModuleRegions(const std::string& module) {
  const auto header = ReadAt<Elf64_Ehdr>(module, 0);
  std::vector<ModuleRegion> regions = {
      {"ELF header", 0, sizeof header},
      {"program headers", size_t(header.e_phoff), size_t(header.e_phnum) * sizeof(Elf64_Phdr)}};
  const auto names = ReadAt<Elf64_Shdr>(
      module, size_t(header.e_shoff) + size_t(header.e_shstrndx) * sizeof(Elf64_Shdr));
  for (const char* wanted : {".dynamic", ".dynsym", ".dynstr", ".gnu.hash", ".hash", ".text"}) {
    for (size_t i = 0; i < header.e_shnum; ++i) {
      const auto section =
          ReadAt<Elf64_Shdr>(module, size_t(header.e_shoff) + i * sizeof(Elf64_Shdr));
      const char* name = module.c_str() + names.sh_offset + section.sh_name;
      if (std::strcmp(name, wanted) == 0)
        regions.push_back({wanted, size_t(section.sh_offset), size_t(section.sh_size)});
    }
  }
  return regions;
}

inline ModuleRegion RegionNamed(const std::string& module, const std::string& name) {
  for (const ModuleRegion& r : ModuleRegions(module))
    if (r.name == name) return r;
  return {name, 0, 0};
}

// The file offset of the value of the dynamic entry `tag`, or 0.
inline size_t DynamicValueOffset(const std::string& module, int64_t tag) {
  const ModuleRegion dynamic = RegionNamed(module, ".dynamic");
  for (size_t at = dynamic.offset; at + sizeof(Elf64_Dyn) <= dynamic.offset + dynamic.size;
       at += sizeof(Elf64_Dyn))
    if (ReadAt<Elf64_Dyn>(module, at).d_tag == tag) return at + offsetof(Elf64_Dyn, d_un);
  return 0;
}

inline std::string Flipped(std::string module, size_t at) {
  module[at] = char(~module[at]);
  return module;
}

}  // namespace tovek::test
