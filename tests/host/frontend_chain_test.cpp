/*
 * Checks that a FrontendChain asks for the picture if at least one member does, wherever that
 * member stands, and that an empty chain does not.
 */
#include "host/frontend_chain.h"

#include <gtest/gtest.h>

#include "host/files/stop_on_write_failure.h"
#include "host/time_limit.h"

namespace tovek {
namespace {

// Leaves LooksAtPicture as inherited from Frontend; the last two cases rely on that answer being
// true.
class Looking final : public Frontend {
 public:
  void Refresh(const VideoFrame&) override {}
};

TEST(FrontendChain, LooksAtThePictureWhenAnyOfItsFrontendsDoes) {
  TimeLimit limit(kNanosPerSecond);
  StopOnWriteFailure stop;
  Looking looking;
  struct Case {
    const char* what;
    std::vector<Frontend*> members;
    bool looks;
  };
  const Case cases[] = {
      {"nobody", {}, false},
      {"only the time is followed", {&limit, &stop}, false},
      {"a frontend that looks, last", {&limit, &stop, &looking}, true},
      {"a frontend that looks, first", {&looking, &limit}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FrontendChain chain;
    for (Frontend* f : c.members) chain.Add(f);
    EXPECT_EQ(chain.LooksAtPicture(), c.looks);
  }
}

}  // namespace
}  // namespace tovek
