// m68k_suite DIRECTORY [--verbose]: runs every suite file of the directory
// through our 68000 core; one line per file, then "N passed, M failed"
// (counting files).
#include "devtools/m68k_suite/SuiteRunner.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: m68k_suite DIRECTORY [--verbose]\n");
        return 2;
    }
    const bool verbose = argc > 2 && std::strcmp(argv[2], "--verbose") == 0;
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(argv[1], ec)) {
        if (entry.is_regular_file() && entry.path().extension() == ".bin") files.push_back(entry.path());
    }
    if (ec) {
        std::fprintf(stderr, "cannot read %s: %s\n", argv[1], ec.message().c_str());
        return 2;
    }
    std::sort(files.begin(), files.end());
    qira::m68k::suite::Runner runner;
    int passed = 0, failed = 0;
    for (const auto& path : files) {
        auto r = runner.runFile(path.string(), verbose ? 50 : 1);
        const std::string name = path.filename().string();
        if (!r.readable) {
            std::printf("%s: error: %s\n", name.c_str(), r.error.c_str());
            ++failed;
            continue;
        }
        std::printf("%s: %d/%d%s\n", name.c_str(), r.passed, r.passed + r.failed, r.failed ? " FAIL" : "");
        for (const auto& f : r.failures) std::printf("  %s\n", f.c_str());
        if (r.failed) ++failed;
        else ++passed;
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
