// A private folder (0700) for the sockets a test makes, removed with the object. It lies directly
// under /tmp, not under $TMPDIR: a Unix socket's path holds at most 107 bytes, which a folder in
// a temporary folder set inside a deep build or checkout folder exceeds.
#pragma once

#include <QTemporaryDir>

namespace kovix::app::test {

struct SocketFolder : QTemporaryDir {
    SocketFolder() : QTemporaryDir(QStringLiteral("/tmp/kovix-XXXXXX")) {}
};

} // namespace kovix::app::test
