// The member declarations of the property protocol, one line per property in a class (see core/property.h).
#pragma once

#include <cstdint>

#include "core/base/notify_context.h"
#include "core/base/object_key.h"

// Get<Prop>, Set<Prop>(value, ctx) (master only; 0 on a view or for a refused value) and Sync<Prop>(ctx)
// (view only; 0 on a master) of an integer property.
#define QOR_INT_PROPERTY(Prop)                                       \
  int32_t Get##Prop() const;                                         \
  int32_t Set##Prop(int32_t value, const ::qor::NotifyContext& ctx); \
  int32_t Sync##Prop(const ::qor::NotifyContext& ctx)

// The same for a flag: Get answers 0 or 1; Set takes any nonzero value as set.
#define QOR_FLAG_PROPERTY(Prop)                                   \
  int32_t Get##Prop() const;                                      \
  int32_t Set##Prop(int32_t on, const ::qor::NotifyContext& ctx); \
  int32_t Sync##Prop(const ::qor::NotifyContext& ctx)

// The same for a value compared as a whole: an ObjectKey, a TypeKey, a ControlData.
#define QOR_VALUE_PROPERTY(Type, Prop)                            \
  Type Get##Prop() const;                                         \
  int32_t Set##Prop(Type value, const ::qor::NotifyContext& ctx); \
  int32_t Sync##Prop(const ::qor::NotifyContext& ctx)
#define QOR_KEY_PROPERTY(Prop) QOR_VALUE_PROPERTY(::qor::ObjectKey, Prop)
