#include "shell/windows/Diagnostics.h"

#include <windows.h>

#include "shell/Configuration.h"
#include "shell/windows/AppState.h"
#include "shell/windows/Layout.h"
#include "shell/windows/Menu.h"
#include "tools/PerformanceReport.h"
#include "tools/windows/Commands.h"

namespace qira::shell {

namespace {

using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);

tools::DiagnosticSystemInfo systemInfo(const AppState& app) {
    tools::DiagnosticSystemInfo info;
    info.qpcFrequency = static_cast<std::uint64_t>(app.clock.qpcFrequency);
    info.logicalProcessors = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    SYSTEM_INFO system{};
    GetNativeSystemInfo(&system);
    info.processorArchitecture = system.wProcessorArchitecture;
    MEMORYSTATUSEX memory{};
    memory.dwLength = sizeof(memory);
    if (GlobalMemoryStatusEx(&memory)) info.totalPhysicalMemoryBytes = memory.ullTotalPhys;
    if (HMODULE ntdll = GetModuleHandleW(L"ntdll.dll")) {
        const auto rtlGetVersion =
            reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
        OSVERSIONINFOW version{};
        version.dwOSVersionInfoSize = sizeof(version);
        if (rtlGetVersion != nullptr && rtlGetVersion(&version) == 0) {
            info.windowsVersion = tools::DiagnosticSystemInfo::Version{version.dwMajorVersion, version.dwMinorVersion,
                                                                       version.dwBuildNumber};
        }
    }
    DEVMODEW mode{};
    mode.dmSize = sizeof(mode);
    if (EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode)) {
        info.display = tools::DiagnosticSystemInfo::DisplayMode{mode.dmPelsWidth, mode.dmPelsHeight,
                                                                mode.dmDisplayFrequency};
    }
    return info;
}

tools::DiagnosticReportInputs reportInputs(const AppState& app) {
    tools::DiagnosticReportInputs in;
    in.system = systemInfo(app);
    in.fullscreen = app.settings.fullscreen;
    if (app.settings.videoFilter >= 0 && app.settings.videoFilter < kVideoFilterCount) {
        in.videoFilterName = kVideoFilterNames[static_cast<std::size_t>(app.settings.videoFilter)];
    }
    in.gameId = app.gameId;
    in.video = app.presenter.statistics();
    in.audio = app.audioOutput.statistics();
    return in;
}

DiagnosticWriteResult fromWriter(const state::AtomicWriteResult& written, bool active) {
    return {written.ok, active && written.ok, written.message};
}

}  // namespace

bool startPresentationTrace(AppState& app) { return tools::beginTrace(app.trace); }

void stopPresentationTrace(AppState& app) { app.trace.active = false; }

void recordTraceEvent(AppState& app, std::uint32_t event, std::uint64_t sequence, std::uint32_t status,
                      std::int32_t hresult) {
    if (!app.trace.active) return;
    tools::TraceSample sample{};
    LARGE_INTEGER now{};
    sample.qpc = QueryPerformanceCounter(&now) ? static_cast<std::uint64_t>(now.QuadPart) : 0;
    sample.guestFrame = tools::traceGuestFrame(app.session.get());
    sample.submittedFrames = app.presenter.submittedFrames;
    sample.presentedFrames = app.presenter.presentedFrames;
    const output::AudioOutputStatistics audio = app.audioOutput.statistics();
    sample.audioReceivedFrames = audio.receivedFrames;
    sample.audioPlayedFrames = audio.playedFrames;
    sample.audioDroppedFrames = audio.droppedFrames;
    sample.audioUnderruns = audio.underruns;
    sample.audioRingQueuedFrames = audio.ringQueued;
    sample.audioDeviceQueuedFrames = audio.deviceQueued;
    tools::recordTraceEvent(app.trace, static_cast<std::uint8_t>(event), sequence, static_cast<std::uint8_t>(status),
                            hresult, sample);
}

DiagnosticWriteResult writePresentationTrace(AppState& app) {
    state::WindowsAtomicWriteHost host;
    return fromWriter(tools::writePresentationTrace(host, app.paths.saveFolder, app.trace), app.trace.active);
}

DiagnosticWriteResult writePerformanceDiagnostic(AppState& app) {
    state::WindowsAtomicWriteHost host;
    return fromWriter(tools::writePerformanceDiagnostic(host, app.paths.saveFolder, app.trace, reportInputs(app)),
                      app.trace.active);
}

bool presentationTraceActive(const AppState& app) { return app.trace.active; }

}  // namespace qira::shell

namespace qira::tools {

void togglePerformanceDiagnostic(AppState& app) {
    if (!app.trace.active) {
        if (!beginTrace(app.trace)) {
            shell::showStatusMessage(app, shell::uiText(app, L"無法開始效能診斷：記憶體不足。",
                                                        L"Performance diagnostic could not start: not enough memory."));
            return;
        }
        shell::recordTraceEvent(app, kTraceDiagnosticStart, 0, kNoPresentStatus, 0);
        shell::refreshMenuState(app);
        showOperationMessage(app, shell::uiText(app, L"效能診斷已開始。請正常遊玩一至三分鐘，再選一次此功能停止並儲存。",
                                                L"Performance diagnostic started. Play normally for one to three "
                                                L"minutes, then select this command again to stop and save."));
        return;
    }
    shell::recordTraceEvent(app, kTraceDiagnosticStop, 0, kNoPresentStatus, 0);
    const shell::DiagnosticWriteResult written = shell::writePerformanceDiagnostic(app);
    app.trace.active = false;
    shell::refreshMenuState(app);
    if (written.ok) {
        showOperationMessage(app, shell::uiText(app, L"效能診斷已儲存：save\\Zorv-performance-diagnostic.txt",
                                                L"Performance diagnostic saved: save\\Zorv-performance-diagnostic.txt"));
    } else {
        shell::showStatusMessage(app, std::wstring(shell::uiText(app, L"效能診斷無法安全儲存：",
                                                                 L"Performance diagnostic could not be saved safely: ")) +
                                          written.message);
    }
}

}  // namespace qira::tools
