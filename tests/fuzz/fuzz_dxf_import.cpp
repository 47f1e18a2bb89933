// Fuzzes the DXF import: the input is written to a private temporary file and
// converted at 1:1000; the import must end (0 or 1) without a crash, and a failure
// must leave no vector file behind.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/operator.h"
#include "formats/dxf_import.h"

namespace {

class FuzzOperator : public kestrik::Operator {
public:
    void message(std::string_view, kestrik::MessageIcon) override {}
    bool askYesNo(std::string_view) override { return false; }
    std::optional<std::string> prompt(std::string_view, std::string_view d) override { return std::string(d); }
    bool fillForm(kestrik::Form& form) override {
        for (auto& f : form.fields) {
            if (f.key == "scale") f.value = "1000";
            if (f.key == "x0" || f.key == "y0") f.value = "0";
        }
        return true;
    }
    std::optional<std::string> chooseFile(const kestrik::FileChoice&) override { return std::nullopt; }
    void setStatus(int, std::string_view) override {}
    void setWaitCursor(bool) override {}
};

const std::string& workDir() {
    static const std::string dir = [] {
        std::string t = (std::filesystem::temp_directory_path() / "kestrik-fuzz-dxf-XXXXXX").string();
        if (!mkdtemp(t.data())) std::abort();
        return t;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string in = workDir() + "/in.dxf", out = workDir() + "/out.vec";
    std::FILE* f = std::fopen(in.c_str(), "wb");
    if (!f) std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    FuzzOperator op;
    const int r = kestrik::importDxf(in, out, op);
    if (r != 0 && r != 1) std::abort();
    if (r == 1 && std::filesystem::exists(out)) std::abort();  // a failure leaves no file
    std::filesystem::remove(out);
    return 0;
}
