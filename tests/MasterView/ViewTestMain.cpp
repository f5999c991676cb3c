// The view test program: every view test class is compiled into it, and `view_tests <Class>
// [QtTest options]` runs the one named class, so each class stays a test of its own in CTest.
#include "ViewTestSupport.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace kovix::view::test {

namespace {

using Registry = std::map<std::string, std::function<std::unique_ptr<QObject>()>>;

// Filled by static initialisers in the test sources, so it must exist before the first of them.
Registry& registry() {
    static Registry classes;
    return classes;
}

} // namespace

bool registerTestClass(const char* name, std::function<std::unique_ptr<QObject>()> create) {
    registry().emplace(name, std::move(create));
    return true;
}

} // namespace kovix::view::test

// The runtime folder is private (0700) and removed at exit.
int main(int argc, char** argv) {
    const auto& classes = kovix::view::test::registry();
    const auto found = argc > 1 ? classes.find(argv[1]) : classes.end();
    if (found == classes.end()) {
        std::fprintf(stderr, "usage: %s <test class> [QtTest options]; classes:\n", argv[0]);
        for (const auto& entry : classes) std::fprintf(stderr, "  %s\n", entry.first.c_str());
        return 2;
    }
    QTemporaryDir runtimeDir;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir.path()));
    QApplication app(argc, argv);
    kovix::view::installDarkLook();
    const std::unique_ptr<QObject> test = found->second();
    // QtTest sees the program name and the options after the class name.
    std::vector<char*> arguments{argv[0]};
    arguments.insert(arguments.end(), argv + 2, argv + argc);
    return QTest::qExec(test.get(), static_cast<int>(arguments.size()), arguments.data());
}
