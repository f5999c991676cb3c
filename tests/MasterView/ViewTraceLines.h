// Reading a view trace file (Window/ViewTrace.h) in tests: its lines split into their nine fields,
// and bounded waits for a line or a whole trace that matches.
#pragma once

#include <QFile>
#include <QList>
#include <QStringList>
#include <QTest>

#include <functional>

namespace kovix::view::test {

// The fields of one trace line, by position.
enum TraceField { kClass, kAccessibleName, kText, kEnabled, kX, kY, kWidth, kHeight, kObjectName };

// Every line of the trace at `path`, split at its tabs; empty when there is no file yet.
inline QList<QStringList> traceLines(const QString& path) {
    QFile file(path);
    QList<QStringList> lines;
    if (!file.open(QIODevice::ReadOnly)) return lines;
    for (const QString& line :
         QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        lines << line.split(QLatin1Char('\t'));
    return lines;
}

// The first line whose `field` is `value`; empty when there is none.
inline QStringList lineWhere(const QList<QStringList>& lines, TraceField field,
                             const QString& value) {
    for (const QStringList& line : lines)
        if (line.value(field) == value) return line;
    return {};
}

// Waits up to `timeoutMs` for a whole trace that `holds`, and returns it (empty when none came).
inline QList<QStringList> awaitTrace(const QString& path,
                                     const std::function<bool(const QList<QStringList>&)>& holds,
                                     int timeoutMs = 10000) {
    QList<QStringList> lines;
    const bool came = QTest::qWaitFor(
        [&] {
            lines = traceLines(path);
            return holds(lines);
        },
        timeoutMs);
    return came ? lines : QList<QStringList>();
}

// Waits up to `timeoutMs` for a line that `matches`, and returns it (empty when none came).
inline QStringList awaitTraceLine(const QString& path,
                                  const std::function<bool(const QStringList&)>& matches,
                                  int timeoutMs = 10000) {
    QStringList found;
    const bool came = QTest::qWaitFor(
        [&] {
            for (const QStringList& line : traceLines(path))
                if (matches(line)) {
                    found = line;
                    return true;
                }
            return false;
        },
        timeoutMs);
    return came ? found : QStringList();
}

} // namespace kovix::view::test
