// What the workflow model's file side is given from outside: the panels, where the preset
// library lives, how work finished elsewhere reaches the main thread, the audio output of the
// previews, the clock that throttles job progress and how a job's thread starts.
//
// Every member has a working default for the application; tests replace them (scripted panels,
// a temporary preset root, the manual-pull audio output, a counting hand-over, a thread start
// that fails or holds a job back).
#pragma once

#include "FilePanels.h"
#include "JobThreads.h"

#include "AudioOutput.h"
#include "PreviewRuntime.h"
#include "SerialQueue.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

namespace kovix::workflow {

struct FileServices {
    std::shared_ptr<FilePanels> panels = std::make_shared<NoFilePanels>();
    // Empty: the shared data folder + "/KOVIXMaster/Presets", for the application and the
    // plug-in alike (inside a plug-in the application's own data folder would name the host).
    std::filesystem::path presetRoot;
    // Runs a function on the main thread; called from worker threads. Empty: post to the
    // model's main loop.
    platform::Executor deliver;
    platform::AudioOutputFactory makeOutput = audio::makeDeviceOutput;
    // Read on job threads, so it must be thread-safe.
    std::function<std::chrono::steady_clock::time_point()> jobClock = [] {
        return std::chrono::steady_clock::now();
    };
    JobThreads::ThreadStart startJobThread = JobThreads::startThread;
};

} // namespace kovix::workflow
