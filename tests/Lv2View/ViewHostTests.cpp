// The bundle's view in a host, in process: the built view and plug-in shared objects loaded by a
// fake host on a private X server, checked from the host's side (its control writes, touches and
// resize request) and through the view's widgets. Each test is its own process under CTest, so
// each starts Qt afresh.
#include "FakeViewHost.h"
#include "PrivateXServer.h"
#include "SliderHandle.h"

#include "MasterAudioUnit.h"

#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <set>
#include <string>

namespace kovix::test {
namespace {

using namespace std::chrono_literals;

std::uint32_t port(const std::string& symbol) {
    static const auto ports = controlPorts();
    return ports.at(symbol);
}

std::vector<HostCall> callsOf(const FakeView& view, HostCall::Kind kind) {
    std::vector<HostCall> found;
    for (const auto& call : view.calls)
        if (call.kind == kind) found.push_back(call);
    return found;
}

// The ports touched and not released yet.
std::set<std::uint32_t> openTouches(const FakeView& view) {
    std::set<std::uint32_t> open;
    for (const auto& call : view.calls) {
        if (call.kind == HostCall::touch) open.insert(call.port);
        if (call.kind == HostCall::release) open.erase(call.port);
    }
    return open;
}

QSlider* slider(const FakeView& view, const QString& row) {
    return view.find<QWidget>(row + QStringLiteral(" slider"))->findChild<QSlider*>();
}

QLineEdit* field(const FakeView& view, const QString& row) {
    return view.find<QLineEdit>(row + QStringLiteral(" field"));
}

// A number field's text for a value with one decimal, in the locale the view runs in.
QString shown(double value) {
    return QLocale().toString(value, 'f', 1);
}

// Presses the knob and drags it 200 pixels to the right; the release is left to the caller.
QPoint dragRight(QSlider* slider) {
    const QPoint start = view::test::handleRect(slider).center();
    QTest::mousePress(slider, Qt::LeftButton, {}, start);
    for (int dx = 10; dx <= 200; dx += 10) QTest::mouseMove(slider, start + QPoint(dx, 0));
    return start + QPoint(200, 0);
}

void typeInto(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

// The engine's value of a parameter, as the plug-in renders it.
float engineValue(const FakePlugin& plugin, platform::ParameterAddress address) {
    return plugin.unit().parameterTree()->parameter(address)->value();
}

constexpr platform::ParameterAddress kMakeup = 5, kThreshold = 3;

// ---- Opening

// The environment names another locale than the one the host runs in, so a view that let Qt
// take the process locale from the environment would change the host's.
TEST(ViewOpening, KeepsTheHostsLocale) {
    setenv("LC_ALL", "C.UTF-8", 1);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    const std::string before = std::setlocale(LC_ALL, nullptr);
    FakePlugin plugin;
    FakeView view(plugin);
    ASSERT_NE(view.handle(), nullptr);
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
    view.idleFor(200ms);
    view.close();
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
    EXPECT_STREQ(std::localeconv()->decimal_point, ",");
    setenv("LC_ALL", "de_DE.UTF-8", 1);
}

TEST(ViewOpening, EmbedsAtItsSizeAndAsksTheHostForIt) {
    FakePlugin plugin;
    FakeView view(plugin);
    ASSERT_NE(view.handle(), nullptr);
    EXPECT_EQ(view.resized, (std::pair{1040, 820}));
    ASSERT_NE(view.root(), nullptr);
    EXPECT_EQ(view.root()->size(), QSize(1040, 820));
    view.idleFor(300ms);
    std::filesystem::create_directories(KM_SCREENSHOT_DIR);
    view.root()->grab().save(QStringLiteral(KM_SCREENSHOT_DIR "/plugin-view-in-host.png"));

    FakeView withoutResize(plugin, {.resize = false});
    EXPECT_NE(withoutResize.handle(), nullptr);
}

struct ForeignInstance {
    std::uint64_t magic;
    std::uint32_t layout;
    void* rest[4];
};

// Without its plug-in instance or a parent window the view refuses, and the host falls back to
// its own controls.
TEST(ViewOpening, RefusesWithoutItsPluginInstanceOrAWindow) {
    FakePlugin plugin;
    ForeignInstance foreign{0x1234, plugin::kInstanceLayout, {}};
    ForeignInstance otherLayout{plugin::kInstanceMagic, plugin::kInstanceLayout + 1, {}};
    const std::pair<const char*, HostOffer> cases[] = {
        {"no instance-access", {.instanceAccess = false}},
        {"a foreign plug-in's handle", {.instance = &foreign}},
        {"an instance of another layout", {.instance = &otherLayout}},
        {"no parent window", {.parent = false}},
    };
    for (const auto& [name, offer] : cases) {
        FakeView view(plugin, offer);
        EXPECT_EQ(view.handle(), nullptr) << name;
        EXPECT_TRUE(view.calls.empty()) << name;
    }
}

// ---- Gestures to the host

class ViewGestures : public testing::TestWithParam<bool> {};

// A slider drag and a typed value: each change is a float write on the parameter's control
// port; with ui:touch, each port is touched before its first write and released once the edits
// rest for 0.3 s.
TEST_P(ViewGestures, DragAndTypedValueReachTheControlPorts) {
    const bool touchOffered = GetParam();
    FakePlugin plugin;
    FakeView view(plugin, {.touch = touchOffered});
    ASSERT_NE(view.handle(), nullptr);

    QSlider* makeup = slider(view, QStringLiteral("Ausgang"));
    QTest::mouseRelease(makeup, Qt::LeftButton, {}, dragRight(makeup));
    typeInto(field(view, QStringLiteral("Schwelle")), QStringLiteral("-30"));

    const auto writes = callsOf(view, HostCall::write);
    ASSERT_GE(writes.size(), 3u);
    std::vector<float> makeupValues;
    for (const auto& write : writes) {
        EXPECT_EQ(write.size, sizeof(float));
        EXPECT_EQ(write.protocol, 0u);
        if (write.port == port("makeup")) makeupValues.push_back(write.value);
    }
    ASSERT_GE(makeupValues.size(), 2u);
    EXPECT_TRUE(std::is_sorted(makeupValues.begin(), makeupValues.end()));
    EXPECT_GT(makeupValues.back(), 0.0f);
    EXPECT_EQ(makeupValues.back(), engineValue(plugin, kMakeup));
    EXPECT_EQ(writes.back().port, port("threshold"));
    EXPECT_EQ(writes.back().value, -30.0f);
    EXPECT_EQ(engineValue(plugin, kThreshold), -30.0f);
    EXPECT_EQ(writes.size(), makeupValues.size() + 1);

    if (!touchOffered) {
        view.idleFor(500ms);
        EXPECT_EQ(view.calls.size(), writes.size());
        return;
    }
    // Each port's touch comes before its first write.
    std::set<std::uint32_t> touched;
    for (const auto& call : view.calls) {
        if (call.kind == HostCall::touch) touched.insert(call.port);
        if (call.kind == HostCall::write) {
            EXPECT_TRUE(touched.count(call.port)) << call.port;
        }
    }
    EXPECT_EQ(touched, (std::set{port("makeup"), port("threshold")}));
    EXPECT_EQ(openTouches(view), touched);
    ASSERT_TRUE(view.idleUntil([&] { return openTouches(view).empty(); }));
}

INSTANTIATE_TEST_SUITE_P(TouchOffered, ViewGestures, testing::Bool(), [](const auto& info) {
    return info.param ? "WithTouch" : "WithoutTouch";
});

// Closing while a slider is held and a typed edit is fresh releases every touch at once and ends
// the model: the live analysis it started stops, and nothing reaches the host afterwards.
TEST(ViewClosing, MidGestureReleasesEveryTouchAndEndsTheModel) {
    FakePlugin plugin;
    FakeView view(plugin);
    ASSERT_NE(view.handle(), nullptr);
    QTest::mouseClick(view.find<QPushButton>(QStringLiteral("analysisButton")), Qt::LeftButton);
    plugin.run(48000);
    const double analysed = plugin.unit().analysis().seconds;
    EXPECT_GT(analysed, 0.5);

    dragRight(slider(view, QStringLiteral("Ausgang")));
    typeInto(field(view, QStringLiteral("Schwelle")), QStringLiteral("-30"));
    ASSERT_EQ(openTouches(view).size(), 2u);
    view.close();
    EXPECT_TRUE(openTouches(view).empty());

    const std::size_t calls = view.calls.size();
    plugin.run(48000);
    EXPECT_EQ(plugin.unit().analysis().seconds, analysed);
    // A host that runs Qt's loop on its own finds no timer of the closed view left.
    const auto end = std::chrono::steady_clock::now() + 600ms;
    while (std::chrono::steady_clock::now() < end) QCoreApplication::processEvents();
    EXPECT_EQ(view.calls.size(), calls);
}

// A host whose loop runs inside the view's modal file panel (its callbacks reach it through the
// panel's loop) may close the view from there: the panel is rejected, the touches released, and
// the view goes once the panel's loop has returned, with nothing used after it is gone.
TEST(ViewClosing, FromInsideAModalPanelWaitsForThePanelsLoop) {
    FakePlugin plugin;
    FakeView view(plugin);
    ASSERT_NE(view.handle(), nullptr);
    typeInto(field(view, QStringLiteral("Schwelle")), QStringLiteral("-30"));
    bool closedInsidePanel = false;
    QTimer::singleShot(300ms, [&] {
        closedInsidePanel = QApplication::activeModalWidget() != nullptr;
        view.close();
    });
    // Opens the reference panel, which returns once the panel closes.
    QTest::mouseClick(view.find<QPushButton>(QStringLiteral("loadButton")), Qt::LeftButton);
    EXPECT_TRUE(closedInsidePanel);
    EXPECT_EQ(view.handle(), nullptr);
    EXPECT_TRUE(openTouches(view).empty());

    const auto viewsLeft = [] {
        const auto widgets = QApplication::allWidgets();
        return std::count_if(widgets.begin(), widgets.end(), [](QWidget* widget) {
            return widget->inherits("kovix::view::MasterView");
        });
    };
    const auto end = std::chrono::steady_clock::now() + 1s;
    while (viewsLeft() > 0 && std::chrono::steady_clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(viewsLeft(), 0);
}

// ---- The poll

// A host automation change reaches the view through the model's poll, which idle drives, and
// is not sent back to the host.
TEST(ViewPoll, HostAutomationShowsInTheView) {
    FakePlugin plugin;
    FakeView view(plugin);
    ASSERT_NE(view.handle(), nullptr);
    plugin.automate(port("makeup"), 7.5f);
    plugin.run();
    EXPECT_TRUE(view.idleUntil([&] {
        return field(view, QStringLiteral("Ausgang"))->text() == shown(7.5);
    })) << field(view, QStringLiteral("Ausgang"))->text().toStdString();
    view.idleFor(500ms);
    EXPECT_TRUE(view.calls.empty());
}

// ---- Presets

// Inside a host the application's own data folder would name the host: the view's presets go to
// the shared data folder, where the application keeps them too.
TEST(ViewPresets, LiveInTheSharedDataFolder) {
    FakePlugin plugin;
    FakeView view(plugin);
    ASSERT_NE(view.handle(), nullptr);
    auto* name = view.find<QLineEdit>(QStringLiteral("presetName"));
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Laut"));
    QTest::mouseClick(view.find<QPushButton>(QStringLiteral("savePresetButton")), Qt::LeftButton);
    EXPECT_TRUE(
        std::filesystem::is_regular_file(std::filesystem::path(std::getenv("XDG_DATA_HOME")) /
                                         "KOVIXMaster/Presets/Laut.kovimaster"));
}

// ---- Lifetime

TEST(ViewLifetime, TwoViewsOverTwoUnitsShareOneApplication) {
    FakePlugin first, second;
    FakeView firstView(first);
    QCoreApplication* application = QCoreApplication::instance();
    FakeView secondView(second);
    ASSERT_NE(firstView.handle(), nullptr);
    ASSERT_NE(secondView.handle(), nullptr);
    EXPECT_NE(application, nullptr);
    EXPECT_EQ(QCoreApplication::instance(), application);
    EXPECT_NE(firstView.root(), secondView.root());

    second.automate(port("makeup"), -3.5f);
    second.run();
    EXPECT_TRUE(secondView.idleUntil(
        [&] { return field(secondView, QStringLiteral("Ausgang"))->text() == shown(-3.5); }));
    EXPECT_EQ(field(firstView, QStringLiteral("Ausgang"))->text(), shown(0));

    firstView.close();
    typeInto(field(secondView, QStringLiteral("Schwelle")), QStringLiteral("-20"));
    EXPECT_EQ(callsOf(secondView, HostCall::write).size(), 1u);
    secondView.close();
    EXPECT_EQ(QCoreApplication::instance(), application);
    EXPECT_TRUE(firstView.calls.empty());
}

// Reopening is a new model over the same unit: the last state, no steps to undo.
TEST(ViewLifetime, ReopenShowsTheLastStateWithAnEmptyHistory) {
    FakePlugin plugin;
    {
        FakeView view(plugin);
        ASSERT_NE(view.handle(), nullptr);
        typeInto(field(view, QStringLiteral("Ausgang")), QStringLiteral("4"));
        auto* undo = view.find<QPushButton>(QStringLiteral("undoButton"));
        EXPECT_TRUE(view.idleUntil([&] { return undo->isEnabled(); }));
    }
    FakeView reopened(plugin);
    ASSERT_NE(reopened.handle(), nullptr);
    EXPECT_EQ(field(reopened, QStringLiteral("Ausgang"))->text(), shown(4));
    EXPECT_FALSE(reopened.find<QPushButton>(QStringLiteral("undoButton"))->isEnabled());
    EXPECT_EQ(engineValue(plugin, kMakeup), 4.0f);
}

// A host may free the plug-in before its view: the view keeps the unit and goes on working.
TEST(ViewLifetime, KeepsTheUnitWhenTheHostFreesThePluginFirst) {
    auto plugin = std::make_unique<FakePlugin>();
    FakeView view(*plugin);
    ASSERT_NE(view.handle(), nullptr);
    plugin->free();
    view.idleFor(250ms);
    typeInto(field(view, QStringLiteral("Ausgang")), QStringLiteral("2"));
    EXPECT_EQ(callsOf(view, HostCall::write).size(), 1u);
    view.close();
    EXPECT_TRUE(openTouches(view).empty());
}

} // namespace
} // namespace kovix::test

// The view's QApplication lives as long as the process, as in a host, so the one-time buffers
// of the libraries under Qt's X platform stay allocated at exit; the view's own code is checked.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\nleak:libfontconfig.so\n";
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    // A host runs in the locale its environment names (CTest sets de_DE.UTF-8).
    std::setlocale(LC_ALL, "");
    // Private runtime and data folders: the view's preset library lives under the data folder.
    std::string folder = (std::filesystem::temp_directory_path() / "km-view-tests-XXXXXX").string();
    if (!mkdtemp(folder.data())) return 1;
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    int result;
    {
        kovix::test::PrivateXServer display;
        result = RUN_ALL_TESTS();
    }
    std::filesystem::remove_all(folder);
    return result;
}
