// The --trace log: one JSON object per line with the machine time in seconds,
// the event's type and its fields.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

#include "machine/clock.h"

namespace tovek {

using TraceValue = std::variant<int64_t, std::string>;
struct TraceField {
  std::string_view name;
  TraceValue value;
};

class Trace {
 public:
  Trace() = default;
  ~Trace();
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;

  // Opens the log; false when the file cannot be written.
  bool Open(const std::string& path);
  bool enabled() const { return file_ != nullptr; }
  // The errno of the first write that failed, or 0.
  int writeError() const { return writeError_; }
  // Writes out what is buffered and closes the log; false when any of it could
  // not be written (a full disk), with the reason in `error`.
  bool Close(std::string& error);
  void Write(Nanos time, std::string_view type, std::initializer_list<TraceField> fields);

 private:
  std::FILE* file_ = nullptr;
  int writeError_ = 0;  // errno of the first write that failed
};

std::string JsonEscape(std::string_view text);

}  // namespace tovek
