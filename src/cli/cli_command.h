// kestrik-cli subcommands. Each subcommand lives in its own cmd_<name>.cpp and
// registers itself with KESTRIK_CLI_COMMAND, so adding one touches no other file.
// A subcommand returns the process exit status (0 success) and writes its errors
// to standard error.
#pragma once

#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace kestrik::cli {

using CommandFn = std::function<int(const std::vector<std::string>& args)>;

struct CommandInfo {
    std::string name;
    std::string usage;    // one line: "info FILE.vec [--json]"
    std::string summary;  // one line of what it does
    CommandFn run;
};

std::vector<CommandInfo>& commandRegistry();

struct CommandRegistrar {
    CommandRegistrar(std::string name, std::string usage, std::string summary, CommandFn fn) {
        commandRegistry().push_back({std::move(name), std::move(usage), std::move(summary), std::move(fn)});
    }
};

// Small argument helpers shared by the subcommands.
class Args {
public:
    explicit Args(const std::vector<std::string>& args) : m_args(args) {}
    // True (and removes it) when the flag is present.
    bool flag(const std::string& name);
    // The value after --name (removed with it); nullptr when absent. Throws
    // std::runtime_error when the option is the last word.
    const std::string* option(const std::string& name);
    // Every value of a repeatable option, in order.
    std::vector<std::string> options(const std::string& name);
    // What is left after the options were taken: positional words. Throws
    // std::runtime_error for any word still starting with "--".
    std::vector<std::string> positionals() const;

private:
    std::vector<std::string> m_args;
    std::deque<std::string> m_taken;  // stable addresses for option()
};

// `s` as a JSON string literal, quotes included (bytes >= 0x80 pass unchanged: UTF-8).
std::string jsonString(const std::string& s);

// A finite number as JSON (shortest form that reads back the same double); null
// for NaN and infinities, which JSON cannot hold.
std::string jsonNumber(double v);

// One JSON object of a command's report, written field by field in order. Values
// given to raw() must already be JSON (a number, an array, a nested object).
class JsonObject {
public:
    JsonObject& raw(const std::string& key, const std::string& json);
    JsonObject& str(const std::string& key, const std::string& value) { return raw(key, jsonString(value)); }
    JsonObject& num(const std::string& key, double value) { return raw(key, jsonNumber(value)); }
    JsonObject& integer(const std::string& key, long long value) { return raw(key, std::to_string(value)); }
    JsonObject& boolean(const std::string& key, bool value) { return raw(key, value ? "true" : "false"); }
    // "{\n  "key": value,\n ... }\n", ready for standard output.
    std::string text() const;

private:
    std::string m_body;
};

// "A,B" as two numbers; false unless both parse completely.
inline bool parsePair(const std::string& s, double& a, double& b) {
    const char* p = s.c_str();
    char* end = nullptr;
    a = std::strtod(p, &end);
    if (end == p || *end != ',') return false;
    const char* q = end + 1;
    b = std::strtod(q, &end);
    return end != q && *end == '\0';
}

// "A,B" split at its first comma; false when either side is empty.
inline bool splitPair(const std::string& s, std::string& a, std::string& b) {
    const size_t c = s.find(',');
    if (c == std::string::npos) return false;
    a = s.substr(0, c);
    b = s.substr(c + 1);
    return !a.empty() && !b.empty();
}

}  // namespace kestrik::cli

#define KESTRIK_CLI_CONCAT2(a, b) a##b
#define KESTRIK_CLI_CONCAT(a, b) KESTRIK_CLI_CONCAT2(a, b)
#define KESTRIK_CLI_COMMAND(name, usage, summary, fn) \
    static ::kestrik::cli::CommandRegistrar KESTRIK_CLI_CONCAT(kestrikCliRegistrar_, __LINE__)(name, usage, summary, fn)
