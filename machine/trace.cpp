/*
 * Builds each event as one whole line before handing it to stdio, and drops events while no log is
 * open. Since stdio buffers, a full disk may show only at the flush. The first errno is therefore
 * kept from write to write and reported on closing.
 */
#include "machine/trace.h"

#include <cerrno>
#include <cstring>

namespace tovek {

Trace::~Trace() {
  if (file_) std::fclose(file_);
}

bool Trace::Open(const std::string& path) {
  file_ = std::fopen(path.c_str(), "w");
  writeError_ = 0;
  return file_ != nullptr;
}

bool Trace::Close(std::string& error) {
  if (!file_) return true;
  if (std::fflush(file_) != 0 && writeError_ == 0) writeError_ = errno;
  // Runs even after a failed flush, since it also releases the file.
  if (std::fclose(file_) != 0 && writeError_ == 0) writeError_ = errno;
  file_ = nullptr;
  if (writeError_ == 0) return true;
  error = std::strerror(writeError_);
  return false;
}

std::string JsonEscape(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20 || c >= 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += char(c);
    }
  }
  return out;
}

void Trace::Write(Nanos time, std::string_view type, std::initializer_list<TraceField> fields) {
  if (!file_) return;
  std::string line = "{\"t\":" + std::to_string(time / 1000000000) + ".";
  char frac[16];
  // Padding to nine digits keeps the fraction's value: 1050000000 ns gives 1.050000000.
  std::snprintf(frac, sizeof frac, "%09lld", static_cast<long long>(time % 1000000000));
  line += frac;
  line += ",\"type\":\"" + JsonEscape(type) + "\"";
  for (const auto& f : fields) {
    line += ",\"" + JsonEscape(f.name) + "\":";
    if (const auto* i = std::get_if<int64_t>(&f.value)) {
      line += std::to_string(*i);
    } else {
      line += '"';
      line += JsonEscape(std::get<std::string>(f.value));
      line += '"';
    }
  }
  line += "}\n";
  if (std::fputs(line.c_str(), file_) < 0 && writeError_ == 0) writeError_ = errno;
}

}  // namespace tovek
