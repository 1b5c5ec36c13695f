// Each code's Dispatch: the call of its controller handler, the one part of a code's class that needs
// every handler in view. The vtable of each class is emitted here with it, and so is the code that the
// property lines read through NotifCodeOf (they may only declare the class), and the registration of the
// classes completed at this rank.
#include "core/objects/ui_notif_handlers.h"

#include "core/base/class_code.h"
#include "core/objects/property_sync.h"

namespace qor {

template <class Notif>
ClassCode NotifCodeOf() {
  return CodeOf<Notif>();
}

// The classes of the lines, and the extended classes completed at this rank; UiNotif200 is completed
// above it, so a line names that code by its base.
#define QOR_NOTIF_CODE_NAME_Plain(name) name
#define QOR_NOTIF_CODE_NAME_Extended(name) name##Base
#define QOR_DEFINE_NOTIF_CODE(cls, code, shape, kind, route, notice) \
  template ClassCode NotifCodeOf<QOR_NOTIF_CODE_NAME_##cls>();
QOR_UI_NOTIF_LIST(QOR_DEFINE_NOTIF_CODE)
template ClassCode NotifCodeOf<UiNotif1e0>();
template ClassCode NotifCodeOf<UiNotif302>();
#undef QOR_DEFINE_NOTIF_CODE
#undef QOR_NOTIF_CODE_NAME_Extended
#undef QOR_NOTIF_CODE_NAME_Plain

#define QOR_NOTIF_ROUTED_NAME_Plain(name) name
#define QOR_NOTIF_ROUTED_NAME_Extended(name) name##Base
#define QOR_NOTIF_CALL_Own(handler, args) CallNotifHandler<kHandlerArgs>(handlers, &UiNotifHandlers::handler, *this);
#define QOR_NOTIF_CALL_Shared(handler, args) QOR_NOTIF_CALL_Own(handler, args)
#define QOR_NOTIF_CALL_None() static_cast<void>(handlers);
#define QOR_DEFINE_NOTIF_DISPATCH(cls, code, shape, kind, route, notice)            \
  void QOR_NOTIF_ROUTED_NAME_##cls::Dispatch(UiNotifHandlers& handlers) const { \
    QOR_NOTIF_CALL_##route                                                       \
  }

QOR_UI_NOTIF_LIST(QOR_DEFINE_NOTIF_DISPATCH)

#undef QOR_DEFINE_NOTIF_DISPATCH
#undef QOR_NOTIF_CALL_None
#undef QOR_NOTIF_CALL_Shared
#undef QOR_NOTIF_CALL_Own
#undef QOR_NOTIF_ROUTED_NAME_Extended
#undef QOR_NOTIF_ROUTED_NAME_Plain

#define QOR_REGISTER_NOTIF_Plain(name) table.Register<name>();
#define QOR_REGISTER_NOTIF_Extended(name)
#define QOR_REGISTER_NOTIF(cls, code, shape, kind, route, notice) QOR_REGISTER_NOTIF_##cls

void RegisterObjectNotifPayloadClasses(NotifPayloadFactoryTable& table) {
  QOR_UI_NOTIF_LIST(QOR_REGISTER_NOTIF)
  table.Register<UiNotif1e0>();
  table.Register<UiNotif302>();
}

#undef QOR_REGISTER_NOTIF
#undef QOR_REGISTER_NOTIF_Extended
#undef QOR_REGISTER_NOTIF_Plain

}  // namespace qor
