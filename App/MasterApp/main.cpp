// The KOVIXMaster application: one window over one workflow model per user. A launch while
// another instance runs hands its project packages to that instance and ends with 0.
#include "InstanceChannel.h"
#include "Look.h"
#include "MasterApp.h"
#include "PackageArguments.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

#include <clocale>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // Qt took the process locale from the environment; numbers in texts keep their full stop.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("KOVIXMaster"));
    QApplication::setDesktopFileName(QStringLiteral("kovixmaster"));

    const QList<QUrl> packages =
        kovix::app::packageArguments(QApplication::arguments().mid(1), QDir::currentPath());
    kovix::app::InstanceChannel channel;
    if (channel.handToRunningInstance(packages)) return 0;
    if (!channel.listen())
        qWarning("KOVIXMaster: no single-instance socket at %s", qPrintable(channel.socketPath()));

    kovix::view::installDarkLook();
    kovix::app::MasterApp app;
    QObject::connect(&channel, &kovix::app::InstanceChannel::packagesArrived, &app,
                     &kovix::app::MasterApp::present);
    app.show();
    // The packages of this launch open once the window shows.
    QTimer::singleShot(0, &app, [&app, packages] { app.present(packages); });
    return QApplication::exec();
}
