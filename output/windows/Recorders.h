#pragma once
// The two recorders: MP4 through Media Foundation and the fast AVI that
// writes its own RIFF container.

#include "output/windows/AviRecorder.h"
#include "output/windows/Mp4Recorder.h"
