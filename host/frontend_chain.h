// Several frontends watching one machine: each refresh and each chance to serve
// the host reach all of them in order.
#pragma once

#include <vector>

#include "machine/frontend.h"

namespace tovek {

class FrontendChain final : public Frontend {
 public:
  void Add(Frontend* frontend) { frontends_.push_back(frontend); }
  void Refresh(const VideoFrame& frame) override {
    for (Frontend* f : frontends_) f->Refresh(frame);
  }
  bool LooksAtPicture() const override {
    for (const Frontend* f : frontends_)
      if (f->LooksAtPicture()) return true;
    return false;
  }
  void ServiceHost(Keyboard& keyboard) override {
    for (Frontend* f : frontends_) f->ServiceHost(keyboard);
  }

 private:
  std::vector<Frontend*> frontends_;
};

}  // namespace tovek
