/*
 * Turns a DOS file name into a host path in two steps. Canonicalize works on text alone and yields
 * upper-case 8.3 components, counted from the root of C:. ResolveHostPath then looks up each
 * component on disk, ignoring case, and accepts the result only when its real path lies under the
 * root. DeviceName needs just the canonical name, so CON and NUL can be recognised without a
 * lookup.
 */
#include "machine/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "machine/dos_memory.h"

namespace tovek {

namespace {

constexpr size_t kMaxCanonicalLength = 127;  // plus the NUL: a 128-byte buffer

// Changes ASCII letters only; other bytes stay as they are, whatever the host's locale.
std::string UpperCase(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return text;
}

// "LONGNAME.TEXT" -> "LONGNAME.TEX"; empty when the name has no base part.
std::string CutTo83(const std::string& part) {
  size_t dot = part.find('.');
  std::string base = part.substr(0, dot).substr(0, 8);
  // A name that starts with a dot ends here, and Canonicalize turns the empty result into "path
  // not found".
  if (base.empty()) return {};
  if (dot == std::string::npos) return base;
  std::string ext = part.substr(dot + 1).substr(0, 3);
  return ext.empty() ? base : base + "." + ext;
}

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

std::string RealPath(const std::string& path) {
  // With a null buffer realpath allocates the result with malloc, hence the free as deleter.
  std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : std::string();
}

// The entry of `directory` whose upper-cased name is `component`; the first in
// byte order when several differ only in case.
std::string MatchEntry(const std::string& directory, const std::string& component,
                       std::string* why) {
  std::unique_ptr<DIR, DirCloser> dir(opendir(directory.c_str()));
  if (!dir) {
    *why = std::string("its folder cannot be read: ") + std::strerror(errno);
    return {};
  }
  std::string best;
  while (dirent* entry = readdir(dir.get())) {
    std::string name = entry->d_name;
    if (name == "." || name == ".." || UpperCase(name) != component) continue;
    // readdir has no fixed order, so taking the smallest name keeps the choice stable: "README"
    // wins over "readme".
    if (best.empty() || name < best) best = name;
  }
  return best;
}

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string CanonicalName::text() const {
  std::string out = "C:\\";
  for (size_t i = 0; i < components.size(); ++i) {
    if (i) out += '\\';
    out += components[i];
  }
  return out;
}

// With current directory A\B, "..\gus.driver" drops B and cuts the extension, giving C:\A\GUS.DRI.
CanonicalName Canonicalize(const std::string& name, const DosDirectory& current) {
  CanonicalName result;
  std::string rest = name;
  for (char& c : rest)
    if (c == '/') c = '\\';
  if (rest.empty()) {
    result.error = dos_error::kFileNotFound;
    return result;
  }
  if (rest.size() >= 2 && rest[1] == ':') {
    if (rest[0] != 'C' && rest[0] != 'c') {
      result.error = dos_error::kPathNotFound;
      return result;
    }
    // What follows the drive may still be relative: "C:X" means X in the current directory, and
    // "C:" alone is that directory.
    rest.erase(0, 2);
  }
  if (!rest.empty() && rest[0] == '\\') {
    rest.erase(0, 1);
  } else {
    result.components = current;
  }
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = rest.find('\\', start);
    if (end == std::string::npos) end = rest.size();
    std::string part = rest.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    // Must come before CutTo83, which finds no base part in ".." and would make it an error.
    // Climbing above the root fails rather than staying there.
    if (part == "..") {
      if (result.components.empty()) {
        result.error = dos_error::kPathNotFound;
        return result;
      }
      result.components.pop_back();
      continue;
    }
    std::string cut = UpperCase(CutTo83(part));
    if (cut.empty()) {
      result.error = dos_error::kPathNotFound;
      return result;
    }
    result.components.push_back(cut);
  }
  if (result.text().size() > kMaxCanonicalLength) result.error = dos_error::kPathNotFound;
  return result;
}

std::string DeviceName(const CanonicalName& name) {
  if (name.components.empty()) return {};
  const std::string& last = name.components.back();
  // Neither folder nor extension matters: C:\DATA\CON.TXT still names the console.
  std::string base = last.substr(0, last.find('.'));
  return base == "CON" || base == "NUL" ? base : std::string();
}

HostPath ResolveHostPath(const std::string& root, const DosDirectory& components) {
  HostPath result;
  std::string rootReal = RealPath(root);
  if (rootReal.empty()) {
    result.error = dos_error::kPathNotFound;
    return result;
  }
  std::string path = rootReal;
  for (size_t i = 0; i < components.size(); ++i) {
    bool last = i + 1 == components.size();
    if (!IsDirectory(path)) {
      result.error = dos_error::kPathNotFound;
      return result;
    }
    std::string entry = MatchEntry(path, components[i], &result.why);
    if (entry.empty()) {
      // Only a missing last component is "file not found"; for C:\A\X.TXT a missing A gives "path
      // not found".
      result.error = last ? dos_error::kFileNotFound : dos_error::kPathNotFound;
      return result;
    }
    path += "/" + entry;
  }
  // Resolves symbolic links, since an entry found under the root may point elsewhere. The result
  // is empty for a dangling link.
  std::string real = RealPath(path);
  // The added slash stops a sibling from passing as a child: /srv/dos2 does not lie inside
  // /srv/dos. Equality covers the root itself, reached with no components.
  bool inside = real == rootReal || real.compare(0, rootReal.size() + 1, rootReal + "/") == 0;
  if (real.empty() || !inside) {
    result.error = dos_error::kFileNotFound;
    if (!real.empty()) result.why = "it leads outside drive C:";
    return result;
  }
  result.path = real;
  struct stat info {};
  // Something that is neither folder nor regular file, such as a pipe, sets both flags to false
  // but still returns its path.
  if (stat(real.c_str(), &info) == 0) {
    result.isDirectory = S_ISDIR(info.st_mode);
    result.isRegularFile = S_ISREG(info.st_mode);
  }
  return result;
}

}  // namespace tovek
