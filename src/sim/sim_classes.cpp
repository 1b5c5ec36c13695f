// The simulation's registration list: one class per line, added with the class, in code order.
#include "sim/sim_classes.h"

#include "core/objects/notif_payload.h"
#include "sim/commands/fleet_commands.h"
#include "sim/commands/manager_commands.h"
#include "sim/commands/object_commands.h"
#include "sim/commands/payload_event.h"
#include "sim/commands/root_commands.h"
#include "sim/message_lobby.h"
#include "sim/message_lockstep.h"
#include "sim/object_change_events.h"
#include "sim/orders/fleet_orders.h"
#include "sim/orders/manufacture_orders.h"
#include "sim/orders/mission_order.h"
#include "sim/orders/move_order.h"
#include "sim/orders/object_orders.h"
#include "sim/orders/payload_message.h"
#include "sim/orders/root_orders.h"
#include "sim/ready_for_delete_command.h"
#include "sim/ready_for_delete_order.h"

namespace qor {

// Fills two factory tables with the simulation's classes and, separately, hands out a constant
// table of change handlers. Commands go into the event table and orders into the message table, so
// a command and its order can share a code without meeting: ReadyForDeleteCommand and
// ReadyForDeleteOrder both carry kReadyForDeleteOrder. Object-change kinds take the other path, as
// rows that pair an event class with the function it runs, and registering does not touch them.
// The two functions share no state and can be called in either order.
void RegisterSimClasses(EventFactoryTable& events, MessageFactoryTable& messages) {
  // The classes are template arguments, so the list is fixed when the program is built and a new
  // class needs its header included above. No code is written here, because each class carries its
  // own, as in CommandOf<ReadyForDeleteCommand, kReadyForDeleteOrder>. Changing a code in its
  // class therefore changes where the class is filed, and only its place in this list needs
  // adjusting to keep the code order.
  events.RegisterEach<ScrapCommand,
                      MoveCommand,
                      RenameCommand,
                      ReadyForDeleteCommand,
                      ManufactureCommand,
                      ManagerCommand213,
                      DestinationCommand,
                      ManagerRenameCommand,
                      ManagerCommand216,
                      FleetCommand220,
                      FleetCommand221,
                      SystemCommand224,
                      SystemCommand225,
                      RoleActivityCommand,
                      RootCommand240,
                      RootCommand242,
                      PayloadEvent3f0>();
  // This list need not match the command list entry for entry, since an order names its command
  // through MakeCommandPrototype, not through its place here. ReadyForDeleteOrder, for example,
  // makes a ReadyForDeleteCommand. A new order kind therefore needs its own entry here, and a
  // further one in the list above only when it brings a new command class.
  messages.RegisterEach<NetMsg1,
                        NetMsg2,
                        PayloadMessage,
                        NetMsg4,
                        NetMsg5,
                        MpLobbySettingsMsg,
                        MpChatMsg,
                        MpPlayerInfoMsg,
                        NetMsg13,
                        MpSlotTableMsg,
                        NetMsg15,
                        ScrapOrder,
                        MoveOrder,
                        ConfirmedMoveOrder,
                        RenameOrder,
                        ObjectMoveOrder,
                        ReadyForDeleteOrder,
                        ManufactureOrder210,
                        ManufactureOrder211,
                        ManufactureOrder212,
                        Order213,
                        DestinationOrder,
                        RenameOrder215,
                        Order216,
                        Order220,
                        Order221,
                        Order222,
                        Order223,
                        Order234,
                        MissionOrder240,
                        MissionOrder241,
                        Order242,
                        RootOrder260,
                        RootOrder261,
                        RootOrder262,
                        RootOrder263,
                        Order268,
                        Order270,
                        NetMsg280>();
}

// What each object-change kind runs, in code order.
constexpr ChangeHandlerRow kChangeHandlers[] = {
                      HandledChangeEvent<Event300, &HandleExistingChange>,
                      HandledChangeEvent<Event301, &HandleUsableChange>,
                      HandledChangeEvent<Event302, &HandleControlKindChange>,
                      HandledChangeEvent<SystemEvent303, &HandleUprisingChange>,
                      HandledChangeEvent<SystemEvent304, &HandleBattlePendingChange>,
                      HandledChangeEvent<SystemEvent305, &HandleBlockadeChange>,
                      HandledChangeEvent<Event306, &HandleHyperdriveChange>,
                      HandledChangeEvent<Event307, &HandleAutoroutingChange>,
                      HandledChangeEvent<Event308, &HandleCompletedChange>,
                      HandledChangeEvent<SystemEvent309, &HandleBattleChange>,
                      HandledChangeEvent<CharacterStateEvent, &HandleCharacterStateChange>,
                      HandledChangeEvent<RemoveRequestEvent, &HandleRemoveRequestChange>,
                      HandledChangeEvent<RoleStateEvent, &HandleRoleStateChange>,
                      HandledChangeEvent<SystemEvent30f, &HandleAssaultChange>,
                      HandledChangeEvent<SystemEvent310, &HandleBombardChange>,
                      HandledChangeEvent<SystemEvent311, &HandleBattleManagementChange>,
                      HandledChangeEvent<PersonRemovedEvent, &HandlePersonRemovedChange>,
                      HandledChangeEvent<Event313, &HandleStoryFlagChange>,
                      HandledChangeEvent<ResignRequestEvent, &HandleResignRequestChange>,
                      HandledChangeEvent<ProcFacilStateEvent, &HandleProcFacilStateEvent>,
                      HandledChangeEvent<Event316, &HandleLockedChange>,
                      HandledChangeEvent<EscapeAttemptEvent, &HandleEscapeAttemptChange>,
                      HandledChangeEvent<Event318, &HandleControlKindViewRefresh>,
                      HandledChangeEvent<SystemEvent319, &HandleSystemDestroyedChange>,
                      HandledChangeEvent<Event31a, &HandleReadyForDeleteChange>,
                      HandledChangeEvent<SystemEvent31b, &HandleControlDataChange>,
                      HandledChangeEvent<Event31d, &HandleDamagedChange>,
                      HandledChangeEvent<Event320, &HandleParentChange>,
                      HandledChangeEvent<LockTransferEvent, &HandleLockTransfer>,
                      HandledChangeEvent<ReparentToRootEvent, &HandleReparentToRoot>,
};

// The span only points at the rows and copies none. The array has static storage, so the span
// stays valid for the whole run and the caller may keep it. Its length follows the array, so a row
// added there is included without a change here, and the const element type keeps callers from
// altering a row.
std::span<const ChangeHandlerRow> SimChangeHandlerRows() { return kChangeHandlers; }

}  // namespace qor
