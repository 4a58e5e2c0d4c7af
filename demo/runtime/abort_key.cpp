/*
 * Polls the keyboard without waiting and holds Esc in a flag that RestoreFresh puts back to 0.
 */
#include "demo/runtime/abort_key.h"

#include "demo/runtime/kept_fresh.h"
#include "doslib/console.h"

namespace demo {

uint16_t AbortRequested = 0;

namespace {

constexpr int kEscape = 27;

KeptFresh freshAbortRequested(AbortRequested);

}  // namespace

uint16_t PollAbortKey() {
  if (dos::ReadKeyNoWait() == kEscape) AbortRequested = 1;
  return AbortRequested;
}

}  // namespace demo
