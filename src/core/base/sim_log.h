// The simulation's one-line log, and the guard that ends a unit of work on an arithmetic error of the rules.
#pragma once

#include <cstdint>
#include <stdexcept>

namespace qor {

// The simulation's one-line log: each line is handed to the current campaign's platform
// (PlatformServices::LogLine) without its end of line; the headless platform writes it to standard error.
// A line that repeats the one before is counted, not handed on again (RepeatedLines): a unit of work
// dropped on every pass of a loop costs the log a line per tenfold. Game thread only.
void SimLogLine(const char* line);

// Logs "QOR_SIM: <kind> 0x<code> dropped: <why>" through the platform's log.
void LogDroppedAfterArithmeticError(const char* kind, int32_t code, const char* why);

// Runs one unit of work. The checked arithmetic of the rules raises an error for a zero divisor
// (std::domain_error) or a result outside the int range (std::overflow_error) instead of answering a
// wrong number; such an error belongs to the one unit whose parameters caused it, so it ends there, is
// logged, and answers 0, and the caller goes on. Whatever the unit changed before the error stays
// changed: nothing already done is undone. Other exceptions are not the rules' and pass on.
template <class Body>
int32_t RunGuarded(const char* kind, int32_t code, Body&& body) {
  try {
    return body();
  } catch (const std::domain_error& error) {
    LogDroppedAfterArithmeticError(kind, code, error.what());
  } catch (const std::overflow_error& error) {
    LogDroppedAfterArithmeticError(kind, code, error.what());
  }
  return 0;
}

}  // namespace qor
