#include "install/sound_and_movies.h"

#include "install/installation.h"

namespace qor::install {

void AddSoundAndMovies(Installation& installation) {
  installation.AddFolder("MDATA");
  installation.AddFile("MDATA/MDATA.000", std::vector<uint8_t>());
}

}  // namespace qor::install
