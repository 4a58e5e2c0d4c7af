// Port I/O: each port belongs to at most one device; an unclaimed port reads FFh
// and ignores writes, as on a PC bus.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>

namespace tovek {

class IoBus {
 public:
  using Reader = std::function<uint8_t()>;
  using Writer = std::function<void(uint8_t)>;

  void Claim(uint16_t port, Reader in, Writer out) {
    ports_[port] = {std::move(in), std::move(out)};
  }
  uint8_t In(uint16_t port) {
    auto it = ports_.find(port);
    return it != ports_.end() && it->second.in ? it->second.in() : 0xFF;
  }
  void Out(uint16_t port, uint8_t value) {
    auto it = ports_.find(port);
    if (it != ports_.end() && it->second.out) it->second.out(value);
  }

 private:
  struct Port {
    Reader in;
    Writer out;
  };
  std::unordered_map<uint16_t, Port> ports_;
};

}  // namespace tovek
