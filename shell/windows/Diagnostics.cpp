#include "shell/windows/Diagnostics.h"

#include "shell/windows/AppState.h"

namespace qira::shell {

bool startPresentationTrace(AppState& app) {
    app.trace.active = true;
    return true;
}

void stopPresentationTrace(AppState& app) { app.trace.active = false; }

void recordTraceEvent(AppState& app, std::uint32_t event, std::uint64_t sequence, std::uint32_t status,
                      std::int32_t hresult) {
    (void)app, (void)event, (void)sequence, (void)status, (void)hresult;
}

DiagnosticWriteResult writePresentationTrace(AppState& app) {
    (void)app;
    return {};
}

DiagnosticWriteResult writePerformanceDiagnostic(AppState& app) {
    (void)app;
    return {};
}

bool presentationTraceActive(const AppState& app) { return app.trace.active; }

}  // namespace qira::shell
