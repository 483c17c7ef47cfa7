#pragma once
// The presentation trace and the performance diagnostic, as the shell calls
// them.

#include <cstdint>
#include <string>

namespace qira::shell {

struct AppState;

struct DiagnosticWriteResult {
    bool ok = true;
    bool written = false;
    std::wstring message;
};

// Allocates and clears the trace ring and makes the trace active; false
// when the ring cannot be allocated.
bool startPresentationTrace(AppState& app);
void stopPresentationTrace(AppState& app);
void recordTraceEvent(AppState& app, std::uint32_t event, std::uint64_t sequence, std::uint32_t status,
                      std::int32_t hresult);
// Writes only while the trace (or diagnostic) is active.
DiagnosticWriteResult writePresentationTrace(AppState& app);
DiagnosticWriteResult writePerformanceDiagnostic(AppState& app);
bool presentationTraceActive(const AppState& app);

}  // namespace qira::shell
