// The movie-completion group of the interface self-test: when the galaxy screen's pending movie notice is
// acknowledged, the local human submits exactly one sync-finished marker with its own side and both
// controllers count one step. The group takes the marker out again and puts back every value it changed.
#pragma once

namespace qor::smoke {

class UiSmokeRun;

// Group 14.
void RunMovieCompletion(UiSmokeRun& run);

}  // namespace qor::smoke
