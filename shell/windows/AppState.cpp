#include "shell/windows/AppState.h"

#include <new>

#include "output/CaptureFrame.h"
#include "shell/UiText.h"
#include "shell/windows/UiTextWindows.h"
#include "shell/windows/WideText.h"

namespace qira::shell {

namespace {

std::uint64_t tickClock() { return state::tickCount64(); }

}  // namespace

AppState::AppState() : sramClient(writers.sram, &tickClock) {
    output::drawIdleFrame(displayFrame);
    renderScratch.reset(new (std::nothrow) std::uint8_t[768'000]());
    presenter.sourceAperture = {0, 0, 320, 240};
    presenter.displayFourThree = true;
    presenter.filter = 0;
    presenter.crtFullBrightness = 100;
    settings = defaultSettings(userDefaultUiLanguage());
    // The cartridge-save writer first, then the save-state writer; a thread
    // that cannot be created throws std::system_error.
    writers.sram.start();
    writers.states.start();
}

AppState::~AppState() = default;

void destroyAppState(AppState& app) {
    // The pending save-state job is dropped without waiting.
    app.pendingSaveJob = {};
    // The save-state writer stops first (a request still held is served),
    // then the cartridge-save writer.
    app.writers.states.stop();
    app.sramClient.lastSavedGameId.clear();
    app.sramClient.sramJob = {};
    app.writers.sram.stop();
    app.gameId.clear();
    app.statusText.clear();
    app.gameDisplayName.clear();
    app.cheatFilePath.clear();
    app.cheats.clear();
    app.cheatSearch.clear();
    app.settings.lastRomDirectory.clear();
    app.paths = {};
    app.trace = tools::PresentationTrace{};
    app.presenter.releaseAll();
    app.presenter.window = nullptr;
    app.presenter.clientWidth = 0;
    app.presenter.clientHeight = 0;
    app.presenter.clientEmpty = false;
    app.recordingFrame.reset();
    if (app.aviRecorder) {
        output::RecordingResult dropped;
        output::AviRecorder::stop(dropped, app.aviRecorder);
        app.aviRecorder.reset();
    }
    if (app.mp4Recorder) {
        output::RecordingResult dropped;
        output::Mp4Recorder::stop(dropped, app.mp4Recorder);
        app.mp4Recorder.reset();
    }
    app.audioOutput.close();
    app.session.reset();
    app.outputDescriptor.previousVideoRam.reset();
    app.outputDescriptor.smoothedVideoRam.reset();
    app.renderScratch.reset();
    app.displayFrame.pixels = {};
}

AppState* appFromWindow(HWND window) {
    if (window == nullptr) return nullptr;
    return reinterpret_cast<AppState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

const wchar_t* uiText(const AppState& app, const wchar_t* traditionalChinese, const wchar_t* english) {
    return asWide(selectUiText(app.settings.language, asUtf16(traditionalChinese), asUtf16(english)));
}

}  // namespace qira::shell
