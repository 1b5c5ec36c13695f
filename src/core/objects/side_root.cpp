// The SideRoot has only inline operations; this unit keeps its header compiled on its own.
#include "core/objects/side_root.h"
