// An opt-in trace of what a main view shows, for tests that drive the real program or a real
// plug-in host from outside. When the environment variable KOVIX_VIEW_TRACE names a file, the view
// writes a snapshot of its visible texts to that file whenever they change; without the variable
// nothing is installed and nothing runs.
//
// Format (stable; other tools parse it): UTF-8 text, one line per visible widget that carries text,
// in the order of a depth-first walk from the view itself through its children, each line ending
// in a line break and holding nine fields separated by one tab:
//   class \t accessibleName \t text \t enabled \t x \t y \t width \t height \t objectName
// - class: the widget's Qt class name with its namespace ("kovix::view::NumberField", "QLabel").
// - text: the text of a label, button, line edit, combo box or progress bar as shown (a shortened
//   label with its "…"), the status line's whole text; for a window (the view when it is one, and a
//   shown dialog such as the "Hinweis" alert), its title. The alert's message is a QLabel of the
//   box.
// - enabled: 1 or 0 (QWidget::isEnabled, so a disabled parent disables its children).
// - x, y, width, height: the widget's rectangle in global (screen) coordinates, in logical pixels.
// - In text fields a backslash is written "\\", a tab "\t", a line break "\n" and a carriage
//   return "\r" (each as two characters).
// A widget is listed when it is visible and has a non-empty text or accessible name; a widget the
// card column has scrolled out of view is listed too, its rectangle outside the scroll area's.
//
// Rules: the snapshot is taken on the main thread every kInterval and written only when it differs
// from the last one written, through a temporary file renamed over the trace, so a reader sees the
// old snapshot or the new one, never a part. The writing runs on a thread of its own, so the
// window never waits for the disk (which may be busy with a job's copy of a song). A file that
// cannot be written is tried again at the next tick. Main thread only; the trace lives and dies
// with its view.
#pragma once

#include "SerialQueue.h"

#include <QObject>
#include <QString>

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

class QWidget;

namespace kovix::view {

class ViewTrace final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kInterval{150};
    static constexpr const char* kVariable = "KOVIX_VIEW_TRACE";

    // Writes one snapshot to `path`; true when it is there. Runs on the trace's own thread.
    using Write = std::function<bool(const QString& path, const QByteArray& snapshot)>;
    static bool replaceAtomically(const QString& path, const QByteArray& snapshot);

    // Installs a trace on `view` when KOVIX_VIEW_TRACE is set; does nothing otherwise.
    static void installFromEnvironment(QWidget& view);
    // Installs a trace of `view` into `path`; tests hold the writing back through `write`.
    static void install(QWidget& view, QString path, Write write = replaceAtomically);

    // What `view` shows now, in the format above.
    static QString snapshot(const QWidget& view);

private:
    ViewTrace(QWidget& view, QString path, Write write);
    void writeWhenChanged();

    // Shared with the writes still queued.
    struct File {
        File(QString filePath, Write writeStep)
            : path(std::move(filePath)), write(std::move(writeStep)) {}
        const QString path;
        const Write write;
        std::atomic<bool> failed{false};
    };

    QWidget& view_;
    std::shared_ptr<File> file_;
    QString written_; // the last snapshot handed to the writer
    platform::SerialQueue writer_;
};

} // namespace kovix::view
