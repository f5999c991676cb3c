// Project packages named on the command line: plain paths (relative to the working folder) or
// "file://" URIs as a desktop's %U passes them. Other schemes name nothing this program can open
// and are left out; whether a path really is a package is the opening job's question.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace kovix::app {

// The local file URLs the arguments name, in their order, made absolute against `workingFolder`.
QList<QUrl> packageArguments(const QStringList& arguments, const QString& workingFolder);

} // namespace kovix::app
