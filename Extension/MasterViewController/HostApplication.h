#pragma once

// The one QApplication of every KOVIXMaster view inside a host process. Hosts load the view
// into a process that has no Qt 6 application (a GTK host, or a Qt 5 one), so the first view
// creates it: on the xcb platform whatever QT_QPA_PLATFORM says (the host hands the view an X
// window), with the dark look installed. Later views share it, and it is never deleted: a host
// may open views again, Qt cannot be started twice in one process, and the view's shared object
// stays loaded (-z nodelete) so the application's code outlives every view.
//
// The host's locale is kept: Qt sets the process locale from the environment while it starts,
// so the locale is saved before and restored right after. Our texts and number fields never
// depend on the process locale.
//
// Threads: the host's UI thread only, which becomes Qt's main thread.
// Errors: null when no X display can be reached (creating the application would abort the
// host) or when the process already runs a Qt 6 application without widgets.

class QApplication;

namespace kovix::viewcontroller {

QApplication* hostApplication();

} // namespace kovix::viewcontroller
