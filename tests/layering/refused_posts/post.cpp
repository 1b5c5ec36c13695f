// One post per case, chosen by QOR_CASE: only the post that names a class with a code compiles.
#include "post_headers.h"

namespace qor {

// A payload class that carries no code of its own.
class Codeless : public SourceEvent {};
// A notification shape with no code of its own.
class CodelessNotif : public IntPairPayload {};

int32_t PostOne(const GameObj* object, TimerSpec& spec, const NotifyContext& ctx) {
#if QOR_CASE == 1
  // The control: a real class, a real timer, a real notification.
  return PostFlag<SystemEvent303>(object, 1, ctx) + SetTimerActive(spec, CodeOf<HyperdriveTimer>(), 1, nullptr, ctx) +
         PostFlagNotif(CodeOf<UiNotif14d>(), *object, 1, ctx);
#elif QOR_CASE == 2
  // A bare number where a class's code belongs.
  return PostFlagEvent(0x303, object, 1, ctx);
#elif QOR_CASE == 3
  // A bare number for a timer.
  return SetTimerActive(spec, 0x387, 1, nullptr, ctx);
#elif QOR_CASE == 4
  // A class with no code.
  return PostFlag<Codeless>(object, 1, ctx);
#elif QOR_CASE == 5
  // A bare number for a notification.
  return PostFlagNotif(0x14D, *object, 1, ctx);
#elif QOR_CASE == 6
  // A notification class with no code.
  return PostFlagNotif(CodeOf<CodelessNotif>(), *object, 1, ctx);
#endif
}

}  // namespace qor
