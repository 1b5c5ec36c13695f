// The notification context a test passes where the case needs no particular one.
#pragma once

#include "core/base/notify_context.h"

namespace qor::test {

// One shared default context, so that test sources compiled in one unity batch do not each define one.
inline const NotifyContext kCtx;

}  // namespace qor::test
