#pragma once
// Runs files of the public 68000 single-step suite through our core on a
// recording flat-RAM bus and compares registers, prefetch words, RAM, the
// cycle count and the whole bus trace: every access (kind, function code,
// address, data strobes, data, issue cycle) and every access that an
// address error stopped.

#include <cstdint>
#include <string>
#include <vector>

namespace qira::m68k::suite {

struct FileResult {
    bool readable = false;      // the file was found and well formed
    std::string error;          // why it was not
    int passed = 0;
    int failed = 0;
    std::vector<std::string> failures;   // the first few failing records, described
};

class Runner {
public:
    Runner();
    ~Runner();
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    // Every record of one suite file; describes at most maxReports failures.
    FileResult runFile(const std::string& path, int maxReports = 3);

private:
    struct Machine;
    Machine* machine_;
};

}  // namespace qira::m68k::suite
