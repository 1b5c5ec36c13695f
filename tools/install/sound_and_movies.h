// The installation's music and movies: the archive the folder check asks for, a generated Smacker movie for
// every movie the program plays and a generated WAVE for each of its sixteen music tracks, in MDATA.
#pragma once

namespace qor::install {

class Installation;

void AddSoundAndMovies(Installation& installation);
// The battle screen's effect and voice libraries (FRAYPICT.DLL, LEAGVOX.DLL, DOMVOX.DLL).
void AddBattleSoundLibraries(Installation& installation);

}  // namespace qor::install
