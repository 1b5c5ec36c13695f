#include "app/classic_comm_layer.h"

namespace qor::app {

ClassicCommLayer::~ClassicCommLayer() = default;

}  // namespace qor::app
