/*
 * Keeps two separate end requests, one set by a signal handler and one by the program itself, as
 * plain values that other code has to poll.
 */
#include "minwin/termination_signal.h"

#include <SDL3/SDL_hints.h>

#include <csignal>
#include <initializer_list>

#include <unistd.h>

namespace qor::minwin {

namespace {

// The handler can interrupt any code, so it only stores into a type the language allows there.
volatile std::sig_atomic_t received = 0;
int requested_end = -1;

extern "C" void OnTerminationSignal(int signal) {
  // A second signal while the first is still winding down: the process goes at once.
  if (received != 0) _exit(TerminationExitCode(signal));
  received = signal;
}

}  // namespace

void InstallTerminationSignals() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM}) sigaction(signal, &action, nullptr);
}

int TerminationSignal() { return static_cast<int>(received); }

int TerminationExitCode(int signal) { return 128 + signal; }

// Negative codes become 0, because -1 means nothing was asked.
void RequestProgramEnd(int exit_code) { requested_end = exit_code < 0 ? 0 : exit_code; }

int RequestedEndCode() { return requested_end; }

void ClearTerminationSignal() {
  received = 0;
  requested_end = -1;
}

}  // namespace qor::minwin
