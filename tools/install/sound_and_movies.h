// The installation's sound and movies: the music and movie archive the program opens.
#pragma once

namespace qor::install {

class Installation;

// Adds the archive: an empty MDATA/MDATA.000 as yet, which holds no track or movie.
void AddSoundAndMovies(Installation& installation);

}  // namespace qor::install
