#include "HostApplication.h"

#include "Look.h"

#include <QApplication>

#include <xcb/xcb.h>

#include <clocale>
#include <string>

namespace kovix::viewcontroller {

namespace {

bool displayReachable() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool reachable = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return reachable;
}

} // namespace

QApplication* hostApplication() {
    if (QCoreApplication* existing = QCoreApplication::instance())
        return qobject_cast<QApplication*>(existing);
    if (!displayReachable()) return nullptr;
    // Qt keeps argc and argv for the application's life. The command line's platform wins over
    // QT_QPA_PLATFORM, so the host's environment stays untouched.
    static int argc = 3;
    static char name[] = "KOVIXMaster", platformOption[] = "-platform", platform[] = "xcb";
    static char* argv[] = {name, platformOption, platform, nullptr};
    const std::string hostLocale = std::setlocale(LC_ALL, nullptr);
    auto* application = new QApplication(argc, argv);
    std::setlocale(LC_ALL, hostLocale.c_str());
    view::installDarkLook();
    return application;
}

} // namespace kovix::viewcontroller
