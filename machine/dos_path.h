// DOS names: the canonical form of a file name (what TRUENAME returns), and
// where a canonical name of drive C: lies in the host folder behind it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tovek {

// The current directory of drive C: as its components ("DIR", "SUB").
using DosDirectory = std::vector<std::string>;

struct CanonicalName {
  uint16_t error = 0;  // DOS error code, 0 on success
  DosDirectory components;
  // "C:\DIR\FILE.EXT", upper case; "C:\" for the root.
  std::string text() const;
};

// Resolves `name` against the current directory: "/" is taken as "\", "." is
// dropped, ".." goes up one level (above the root: error 3), every component
// is cut to 8.3 and upper-cased. Any drive but C: is error 3. The file need not
// exist.
CanonicalName Canonicalize(const std::string& name, const DosDirectory& current);

// The device a name refers to ("CON", "NUL"), or empty for a file.
std::string DeviceName(const CanonicalName& name);

struct HostPath {
  uint16_t error = 0;  // 2: no such file, 3: a directory on the way is missing
  std::string path;    // absolute host path inside the folder
  bool isDirectory = false;
  bool isRegularFile = false;  // neither a directory nor a pipe, socket or device
  // What the host knows and DOS does not say, for the user: "it leads outside
  // drive C:", "its folder cannot be read: Permission denied"; empty when the
  // name is simply not there.
  std::string why;
};

// Finds the host file for a canonical name below `root`, matching each
// component case-insensitively. Nothing outside the folder is reachable: a
// symbolic link that leads out of it counts as missing, as does an entry of a
// folder that cannot be read.
HostPath ResolveHostPath(const std::string& root, const DosDirectory& components);

}  // namespace tovek
