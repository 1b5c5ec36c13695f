// Invented art and texts for the libraries every screen shares: the dialog library (slot 12) with the
// question boxes' frames, buttons and texts, the common texts (slot 1) with the main menu's and the options
// screen's texts, and the common art (slot 8) with the main menu's cockpit and the options screen.
#pragma once

#include "install/resource_library.h"

namespace qor::install {

ResourceLibrary DialogLibraryArt();
ResourceLibrary CommonTextArt();
ResourceLibrary CommonPictureArt();

}  // namespace qor::install
