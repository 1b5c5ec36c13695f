// Ctrl+C in the terminal (SIGINT) and the system's SIGTERM end the program: it is a console program too. A
// first signal asks the run loop to end; from then on every message retrieval answers WM_QUIT (its code
// 128 + the signal), so each loop, modal ones included, winds down and the program tears down as it does on
// a quit. A second signal ends the process at once. SDL is told to keep its own handlers out: its quit
// event stays what closing the last window gives, a close request.
#pragma once

namespace qor::minwin {

// Installs the handlers and asks SDL not to install its own (before SDL starts). Main thread, once.
void InstallTerminationSignals();
// The signal that asked the program to end; 0 when none did.
int TerminationSignal();
// The process's exit code for the signal: 128 + its number.
int TerminationExitCode(int signal);
// The program ends itself the same way, from inside any loop: every retrieval from then on answers WM_QUIT
// with the code (a self-test that ran its course or failed). A signal that comes as well wins.
void RequestProgramEnd(int exit_code);
// The code asked for; -1 when nothing asked.
int RequestedEndCode();
// Forgets a received signal (for the tests that send one to themselves).
void ClearTerminationSignal();

}  // namespace qor::minwin
