// The folder the single-instance socket and its lock live in. It must be the user's alone:
// where another account can create the name first, every launch would run as an instance of its
// own, or a stranger could listen in its place.
#pragma once

#include <QString>

namespace kovix::app {

// $XDG_RUNTIME_DIR when it is an absolute path to a folder the user owns and nobody else may
// enter (mode 0700 or stricter). Otherwise "kovixmaster" in the user's cache folder
// ($XDG_CACHE_HOME, else ~/.cache), made with mode 0700 (one the user already owns is closed to
// others). Empty when neither can be had: the program then runs without the channel, never with
// a socket in a shared folder or the root folder.
QString privateRuntimeFolder();

} // namespace kovix::app
