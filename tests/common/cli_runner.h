// Running kestrik-cli from a test: ctest passes the program's path in KESTRIK_CLI
// (tests that need it skip when it is not set).
#pragma once

#include <string>
#include <utility>

namespace kestrik::testing {

// True when KESTRIK_CLI names the program.
bool HaveCli();

// Runs `kestrik-cli ARGS` (standard error discarded); its standard output and exit
// status (-1 when it could not be run or did not exit normally).
std::pair<std::string, int> RunCli(const std::string& args);

// `s` in single quotes for the shell (no single quote may be inside).
inline std::string Quoted(const std::string& s) { return "'" + s + "'"; }

}  // namespace kestrik::testing
