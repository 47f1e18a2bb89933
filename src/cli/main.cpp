// kestrik-cli: the batch front end over the same core as the workstation.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/cli_command.h"

namespace kestrik::cli {

// A function-local static is constructed on its first call, so even callers running during static
// initialization get a constructed vector.
std::vector<CommandInfo>& commandRegistry() {
    static std::vector<CommandInfo> registry;
    return registry;
}

// Removes only the first occurrence; a repeated flag stays in the list and makes positionals()
// throw.
bool Args::flag(const std::string& name) {
    auto it = std::find(m_args.begin(), m_args.end(), name);
    if (it == m_args.end()) return false;
    m_args.erase(it);
    return true;
}

// The next word is taken as the value whatever it looks like, so "-o --json" gives "--json" as the
// value. The pair is erased from the list, and the value is copied into m_taken first.
const std::string* Args::option(const std::string& name) {
    auto it = std::find(m_args.begin(), m_args.end(), name);
    if (it == m_args.end()) return nullptr;
    if (it + 1 == m_args.end()) throw std::runtime_error("option " + name + " needs a value");
    m_taken.push_back(*(it + 1));
    m_args.erase(it, it + 2);
    return &m_taken.back();
}

// Calls option() until it finds no more occurrences, so a trailing switch without a value still
// throws.
std::vector<std::string> Args::options(const std::string& name) {
    std::vector<std::string> values;
    while (const std::string* v = option(name)) values.push_back(*v);
    return values;
}

// Must follow all flag() and option() calls, since it only checks what they left. A word longer
// than two characters starting with "--" throws, while "--" itself and single-dash words such as
// "-x" come back as positionals.
std::vector<std::string> Args::positionals() const {
    for (const auto& a : m_args)
        if (a.size() > 2 && a.compare(0, 2, "--") == 0) throw std::runtime_error("unknown option " + a);
    return m_args;
}

std::string jsonString(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Infinity and NaN become null. Otherwise precisions 6 to 16 are tried, and the first that reads
// back exactly is used: 0.1 gives "0.1" at 6 digits, and values needing every digit fall back to
// the 17-digit form in buf.
std::string jsonNumber(double v) {
    if (!std::isfinite(v)) return "null";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    // Prefer the shortest form that still reads back as the same value.
    for (int digits = 6; digits < 17; ++digits) {
        char shorter[32];
        std::snprintf(shorter, sizeof shorter, "%.*g", digits, v);
        if (std::strtod(shorter, nullptr) == v) return shorter;
    }
    return buf;
}

// Appends json unquoted after the quoted key, indented two spaces for the first entry and preceded
// by ",\n  " for each later one.
JsonObject& JsonObject::raw(const std::string& key, const std::string& json) {
    m_body += (m_body.empty() ? "  " : ",\n  ") + jsonString(key) + ": " + json;
    return *this;
}

std::string JsonObject::text() const { return "{\n" + m_body + "\n}\n"; }

}  // namespace kestrik::cli

namespace {

void printHelp(std::FILE* out) {
    std::fprintf(out,
                 "kestrik-cli: batch front end of the Kestrik map digitizing workstation\n\n"
                 "usage: kestrik-cli COMMAND [ARGS...]\n\ncommands:\n");
    // Sorts a copy of the registry by name, so the registry's own order is left untouched.
    auto cmds = kestrik::cli::commandRegistry();
    std::sort(cmds.begin(), cmds.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    for (const auto& c : cmds) std::fprintf(out, "  %s\n      %s\n", c.usage.c_str(), c.summary.c_str());
    std::fprintf(out, "\n'kestrik-cli COMMAND --help' shows one command's usage.\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        printHelp(stderr);
        return 2;
    }
    std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        printHelp(stdout);
        return 0;
    }
    for (const auto& c : kestrik::cli::commandRegistry()) {
        if (c.name != name) continue;
        std::vector<std::string> args(argv + 2, argv + argc);
        // Any "--help" word shows that command's usage and exits 0, even one meant as an option's
        // value.
        if (std::find(args.begin(), args.end(), "--help") != args.end()) {
            std::printf("usage: kestrik-cli %s\n%s\n", c.usage.c_str(), c.summary.c_str());
            return 0;
        }
        // Exceptions from a command, such as Args errors about options, end here with the command
        // name prefixed and exit code 2.
        try {
            return c.run(args);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "kestrik-cli %s: %s\n", name.c_str(), e.what());
            return 2;
        }
    }
    std::fprintf(stderr, "kestrik-cli: unknown command '%s' (see kestrik-cli --help)\n", name.c_str());
    return 2;
}
