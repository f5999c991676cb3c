// What every view test class shares: its registration with the program that runs one QtTest class
// offscreen in the program's dark look, screenshots into the build tree, and colour checks on
// rendered pixels.
#pragma once

#include "Look.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <memory>

namespace kovix::view::test {

// Saves what the widget shows now as KM_SCREENSHOT_DIR/<name>.png and returns the image.
inline QImage screenshot(QWidget& widget, const QString& name) {
    QDir().mkpath(QStringLiteral(KM_SCREENSHOT_DIR));
    QCoreApplication::processEvents(); // pending layouts, as before the window's next paint
    // A test window does not grow with its content as a laid-out view does.
    if (widget.isWindow()) widget.resize(widget.size().expandedTo(widget.minimumSizeHint()));
    const QImage image = widget.grab().toImage();
    const QString path = QStringLiteral(KM_SCREENSHOT_DIR "/") + name + QStringLiteral(".png");
    if (!image.save(path)) qWarning("could not save %s", qPrintable(path));
    return image;
}

// Channel-wise comparison of a rendered pixel with an 8-bit colour (one step of rounding).
inline bool sameColour(QColor rendered, QColor expected) {
    return std::abs(rendered.red() - expected.red()) <= 1 &&
           std::abs(rendered.green() - expected.green()) <= 1 &&
           std::abs(rendered.blue() - expected.blue()) <= 1;
}

// Makes a test class runnable by name; returns true, so that a static can call it.
bool registerTestClass(const char* name, std::function<std::unique_ptr<QObject>()> create);

} // namespace kovix::view::test

// Registers a QtTest class with the one view test program (ViewTestMain.cpp), whose first
// argument names the class to run.
#define KM_REGISTER_VIEW_TEST(TestClass)                                                    \
    [[maybe_unused]] static const bool TestClass##Registered =                              \
        kovix::view::test::registerTestClass(#TestClass, []() -> std::unique_ptr<QObject> { \
            return std::make_unique<TestClass>();                                           \
        });
