// The KOVIXMaster application: one window over one workflow model per user. A launch while
// another instance runs hands its project packages to that instance and ends with 0; a URI it
// cannot open is named on the standard error.
#include "InstanceChannel.h"
#include "Look.h"
#include "MasterApp.h"
#include "PackageArguments.h"
#include "StartupCleanup.h"

#include <QApplication>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // Qt took the process locale from the environment; numbers in texts keep their full stop.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("KOVIXMaster"));
    QApplication::setDesktopFileName(QStringLiteral("kovixmaster"));

    // argv as the system gave it, minus Qt's own options: paths need not be UTF-8.
    std::error_code noFolder;
    const kovix::app::LaunchArguments arguments = kovix::app::packageArguments(
        {argv + 1, argv + argc}, std::filesystem::current_path(noFolder));
    for (const std::string& remote : arguments.remote)
        std::fprintf(stderr, "%s\n", kovix::app::remoteArgumentMessage(remote).c_str());
    const kovix::app::PackagePaths& packages = arguments.packages;
    using Start = kovix::app::InstanceChannel::Start;
    kovix::app::InstanceChannel channel;
    const Start start = channel.start(packages);
    if (start == Start::handedOver) return 0;
    if (start == Start::alone)
        qWarning("KOVIXMaster: no single-instance socket at \"%s\"",
                 qPrintable(channel.socketPath()));
    // The instance clears what ended instances left while it runs; quitting stops that at its
    // next entry.
    std::optional<kovix::app::LeftoverRemoval> leftovers;
    if (start == Start::listening) leftovers.emplace();

    kovix::view::installDarkLook();
    kovix::app::MasterApp app;
    QObject::connect(&channel, &kovix::app::InstanceChannel::packagesArrived, &app,
                     &kovix::app::MasterApp::present);
    app.show();
    // The packages of this launch open once the window shows.
    QTimer::singleShot(0, &app, [&app, packages] { app.present(packages); });
    const int status = QApplication::exec();
    // Before the model ends (cancelling its job takes a moment): a launch from now on opens a
    // window of its own instead of handing its packages to an instance that is going away.
    channel.close();
    return status;
}
