// Runs a folder of 65C02 single-step files ("xx.bin", one per opcode) on the
// core: one line per file, then "N passed, M failed, K skipped" (files).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "SingleStepSuite.h"

namespace fs = std::filesystem;
using namespace qira::w65c02suite;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: w65c02_suite FOLDER\n");
        return 2;
    }
    std::error_code ec;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(argv[1], ec)) {
        if (entry.is_regular_file() && entry.path().extension() == ".bin") {
            files.push_back(entry.path());
        }
    }
    if (ec) {
        std::fprintf(stderr, "w65c02_suite: cannot read %s: %s\n", argv[1], ec.message().c_str());
        return 2;
    }
    std::sort(files.begin(), files.end());
    Checker checker;
    int passed = 0, failed = 0, skipped = 0;
    for (const fs::path& path : files) {
        const std::string name = path.filename().string();
        const std::string stem = path.stem().string();
        char* end = nullptr;
        const long opcode = std::strtol(stem.c_str(), &end, 16);
        if (stem.size() == 2 && *end == '\0' && coverageOf(static_cast<int>(opcode)) != Coverage::Checked) {
            std::printf("%s: skipped (%s)\n", name.c_str(),
                        coverageOf(static_cast<int>(opcode)) == Coverage::NotThisVariant
                            ? "instruction this variant lacks"
                            : "undefined no-op with its own timing");
            ++skipped;
            continue;
        }
        std::ifstream file(path, std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::vector<Record> records;
        std::string error;
        if (!file.good() && !file.eof()) {
            error = "cannot read the file";
        } else {
            parseRecords(bytes, records, error);
        }
        if (!error.empty()) {
            std::printf("%s: FAILED: %s\n", name.c_str(), error.c_str());
            ++failed;
            continue;
        }
        std::size_t bad = 0;
        std::string first;
        for (const Record& record : records) {
            std::string failure = checker.check(record);
            if (!failure.empty() && bad++ == 0) {
                first = std::move(failure);
            }
        }
        if (bad == 0) {
            std::printf("%s: %zu records passed\n", name.c_str(), records.size());
            ++passed;
        } else {
            std::printf("%s: FAILED %zu of %zu records; first: %s\n", name.c_str(), bad, records.size(), first.c_str());
            ++failed;
        }
    }
    std::printf("%d passed, %d failed, %d skipped\n", passed, failed, skipped);
    return failed == 0 ? 0 : 1;
}
