/*
 * Runs the program named by KESTRIK_CLI through popen, collecting its standard output and decoding
 * its exit status.
 */
#include "common/cli_runner.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

namespace kestrik::testing {

bool HaveCli() { return std::getenv("KESTRIK_CLI") != nullptr; }

std::pair<std::string, int> RunCli(const std::string& args) {
    const char* cli = std::getenv("KESTRIK_CLI");
    if (!cli) return {"", -1};
    // The program path is double-quoted here, while callers quote the arguments themselves;
    // standard error is dropped so that only the report is captured.
    const std::string cmd = std::string("\"") + cli + "\" " + args + " 2>/dev/null";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return {"", -1};
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int status = pclose(p);
    // A run ended by a signal reports -1, like one that could not be started.
    return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

}  // namespace kestrik::testing
