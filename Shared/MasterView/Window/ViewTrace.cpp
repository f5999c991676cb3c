#include "ViewTrace.h"

#include <QComboBox>
#include <QFile>
#include <QTemporaryFile>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <system_error>

namespace kovix::view {
namespace {

QString escaped(QString text) {
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    text.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    return text;
}

// A window shows its title; a widget its "text" property, the one every Qt text widget has.
QString shownText(const QWidget& widget) {
    if (widget.isWindow()) return widget.windowTitle();
    if (const auto* combo = qobject_cast<const QComboBox*>(&widget)) return combo->currentText();
    const QVariant text = widget.property("text");
    return text.typeId() == QMetaType::QString ? text.toString() : QString();
}

void appendVisible(const QWidget& widget, QString& snapshot) {
    if (!widget.isVisible()) return;
    const QString text = shownText(widget);
    if (!text.isEmpty() || !widget.accessibleName().isEmpty()) {
        const QPoint topLeft = widget.mapToGlobal(QPoint(0, 0));
        snapshot += QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\t%7\t%8\t%9\n")
                        .arg(QString::fromLatin1(widget.metaObject()->className()),
                             escaped(widget.accessibleName()), escaped(text),
                             widget.isEnabled() ? QStringLiteral("1") : QStringLiteral("0"),
                             QString::number(topLeft.x()), QString::number(topLeft.y()),
                             QString::number(widget.width()), QString::number(widget.height()),
                             escaped(widget.objectName()));
    }
    for (const QObject* child : widget.children())
        if (child->isWidgetType()) appendVisible(*static_cast<const QWidget*>(child), snapshot);
}

} // namespace

void ViewTrace::installFromEnvironment(QWidget& view) {
    const QString path = qEnvironmentVariable(kVariable);
    if (!path.isEmpty()) install(view, path);
}

void ViewTrace::install(QWidget& view, QString path, Write write) {
    new ViewTrace(view, std::move(path), std::move(write));
}

bool ViewTrace::replaceAtomically(const QString& path, const QByteArray& snapshot) {
    // A temporary sibling renamed over the trace, without a sync to disk: a reader needs the
    // whole snapshot, not one that outlives a crash, and a sync would wait behind a job's copy
    // of a song and show the reader each text seconds late.
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    if (!file.open() || file.write(snapshot) != snapshot.size() || !file.flush()) return false;
    std::error_code failed;
    std::filesystem::rename(QFile::encodeName(file.fileName()).toStdString(),
                            QFile::encodeName(path).toStdString(), failed);
    if (!failed) file.setAutoRemove(false);
    return !failed;
}

QString ViewTrace::snapshot(const QWidget& view) {
    QString snapshot;
    appendVisible(view, snapshot);
    return snapshot;
}

ViewTrace::ViewTrace(QWidget& view, QString path, Write write)
    : QObject(&view), view_(view), file_(std::make_shared<File>(std::move(path), std::move(write))),
      writer_("view trace") {
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &ViewTrace::writeWhenChanged);
    timer->start(kInterval);
}

void ViewTrace::writeWhenChanged() {
    if (file_->failed.exchange(false)) written_.clear(); // write it again
    const QString now = snapshot(view_);
    if (now == written_) return;
    written_ = now;
    writer_.async([file = file_, bytes = now.toUtf8()] {
        if (!file->write(file->path, bytes)) file->failed = true;
    });
}

} // namespace kovix::view
