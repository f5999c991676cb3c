// One workflow model per situation the window shows, on virtual time: the application in stereo
// or stem mode, and the plug-in in its Master or Stem role, bound to the real effect unit.
// Model time (history commits, the 0.1 s poll) moves only when a test advances it; the views'
// refreshes run when the Qt event loop turns.
#pragma once

#include "ManualMainLoop.h"
#include "MasterAudioUnit.h"
#include "MasterModel.h"
#include "SessionJson.h"

#include <QCoreApplication>
#include <QMetaType>

#include <chrono>
#include <memory>

namespace kovix::view::test {

using namespace std::chrono_literals;

enum class Situation { ApplicationStereo, ApplicationStems, PluginMaster, PluginStem };

inline const char* situationName(Situation situation) {
    switch (situation) {
        case Situation::ApplicationStereo:
            return "application stereo";
        case Situation::ApplicationStems:
            return "application stems";
        case Situation::PluginMaster:
            return "plug-in Master";
        case Situation::PluginStem:
            return "plug-in Stem";
    }
    return "";
}

struct WindowFixture {
    std::shared_ptr<workflow::ManualMainLoop> loop = std::make_shared<workflow::ManualMainLoop>();
    std::shared_ptr<audiounit::MasterAudioUnit> unit;
    std::unique_ptr<workflow::MasterModel> model;

    explicit WindowFixture(Situation situation) {
        const bool plugin =
            situation == Situation::PluginMaster || situation == Situation::PluginStem;
        if (plugin) {
            unit = std::make_shared<audiounit::MasterAudioUnit>(
                platform::ComponentDescription{0x61756678, 0x4b4d7374, 0x4b4f5649}, loop);
            if (situation == Situation::PluginStem) {
                // The host restores an instance saved in the Stem role.
                models::Session stem;
                stem.pluginRole = models::PluginRole::stem;
                const std::string json = models::encodeSession(stem);
                unit->setFullState(platform::StateDictionary{
                    {"KMSession", platform::StateBytes(json.begin(), json.end())}});
            }
        }
        model = std::make_unique<workflow::MasterModel>(loop, unit);
        if (situation == Situation::ApplicationStems) {
            // Two stems as the stem import leaves them, committed as the history's first step.
            models::Session stems = model->session();
            stems.mode = models::Mode::stems;
            stems.stems.emplace_back("Drums", "Drums.wav");
            stems.stems.emplace_back("Bass", "Bass.wav");
            model->setSession(stems);
            advance(1s);
        }
    }

    // Moves model time on, then lets the views refresh.
    void advance(std::chrono::nanoseconds by) {
        loop->advance(by);
        QCoreApplication::processEvents();
    }
    // An edit of the sound, as a slider makes it.
    void editInput(float decibels) {
        models::Settings settings = model->editSettings();
        settings.input = decibels;
        model->setEditSettings(settings);
        model->changed();
        QCoreApplication::processEvents();
    }
};

} // namespace kovix::view::test

// Test data rows carry situations (one declaration for all tests in the view test program).
Q_DECLARE_METATYPE(kovix::view::test::Situation)
