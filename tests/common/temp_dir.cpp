/*
 * Creates and removes a test's temporary directory and reads or writes whole files, throwing
 * runtime_error when a step fails.
 */
#include "common/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace kestrik::testing {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kestrik-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so it needs tmpl's writable buffer, which then holds
    // the created path.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot create a temporary directory");
    m_path = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(m_path, ec);
}

std::string readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream is checked after the write, so a failed open and a failed write both throw.
    if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace kestrik::testing
