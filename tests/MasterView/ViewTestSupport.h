// What every view test program shares: a main that runs one QtTest class offscreen in the
// program's dark look, screenshots into the build tree, and colour checks on rendered pixels.
#pragma once

#include "Look.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <cstdlib>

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

} // namespace kovix::view::test

// Runs one QtTest class as a program. The runtime folder is private (0700) and removed at exit.
#define KM_VIEW_TEST_MAIN(TestClass)                                      \
    int main(int argc, char** argv) {                                     \
        QTemporaryDir runtimeDir;                                         \
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir.path())); \
        QApplication app(argc, argv);                                     \
        kovix::view::installDarkLook();                                   \
        TestClass test;                                                   \
        return QTest::qExec(&test, argc, argv);                           \
    }
