// The texts and pictures of the data's records. A seed list names its records by text ids of a text
// library (its "Names" line gives the library's slot): each such text, and the kind's name under the id
// with bit 15 turned over, is the record's label, where no screen's art has put a text of its own there.
// Each record also gets its pictures in the unit picture library, numbered by the name id's low 12 bits n:
// the large one (n, and n + 0x1000, which the Empire's mission lists show), the small list one (n + 0x4000)
// with its under-way and damaged marks (n + 0x5000, n + 0x6000), drawn by the record's kind and side.
#pragma once

#include <vector>

#include "install/resource_libraries.h"
#include "install/startup_values.h"
#include "install/synthetic_release.h"

namespace qor::install {

class Installation;

// Adds the names of the seed lists' records among `files` to the installation's common (slot 1) and
// strategy (slot 2) texts and, when the art asks for them, their pictures to the unit picture library (slot
// 10); the libraries must be in it already.
void AddRecordArt(Installation& installation, const LibraryArt& art, const StartupValues& values,
                  const std::vector<SyntheticDataFile>& files);

}  // namespace qor::install
