// The opt-in view trace: a shown main view writes what it shows, line by line, and follows a
// change; texts are escaped so every line keeps its nine fields.
#include "MasterView.h"
#include "NumberField.h"
#include "ViewTestSupport.h"
#include "ViewTraceLines.h"
#include "Window/ViewTrace.h"
#include "WindowFixture.h"

#include <QLabel>

#include <atomic>
#include <future>
#include <mutex>

using namespace kovix::view;
using namespace kovix::view::test;
using namespace std::chrono_literals;

class ViewTraceTests final : public QObject {
    Q_OBJECT

private slots:
    void traceFollowsTheView() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("trace.tsv"));
        qputenv(ViewTrace::kVariable, QFile::encodeName(path));
        WindowFixture fixture(Situation::ApplicationStereo);
        MasterView view(*fixture.model);
        qunsetenv(ViewTrace::kVariable);
        view.setWindowTitle(QStringLiteral("K.O.V.I.X. Master"));
        view.resize(1040, 880);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        const auto input = [](const QString& text) {
            return [text](const QStringList& line) {
                return line.value(kAccessibleName) == QStringLiteral("Eingang") &&
                       line.value(kText) == text;
            };
        };
        const QStringList field = awaitTraceLine(path, input(QStringLiteral("0,0")));
        const auto* shown = view.findChild<NumberField*>(QStringLiteral("Eingang field"));
        const QPoint topLeft = shown->mapToGlobal(QPoint());
        QCOMPARE(
            field,
            (QStringList{QStringLiteral("kovix::view::NumberField"), QStringLiteral("Eingang"),
                         QStringLiteral("0,0"), QStringLiteral("1"), QString::number(topLeft.x()),
                         QString::number(topLeft.y()), QString::number(shown->width()),
                         QString::number(shown->height()), QStringLiteral("Eingang field")}));
        const QList<QStringList> lines = traceLines(path);
        QCOMPARE(lines.first().mid(kClass, 4),
                 (QStringList{QStringLiteral("kovix::view::MasterView"), QString(),
                              QStringLiteral("K.O.V.I.X. Master"), QStringLiteral("1")}));
        for (const QStringList& line : lines) QCOMPARE(line.size(), 9);

        fixture.editInput(2.5f);
        QVERIFY(!awaitTraceLine(path, input(QStringLiteral("2,5"))).isEmpty());
    }

    // Tabs, line breaks and backslashes in a text stay inside their field; hidden widgets and
    // widgets without text are left out.
    void textsAreEscaped() {
        QWidget window;
        window.setWindowTitle(QStringLiteral("Fenster"));
        auto* label = new QLabel(QStringLiteral("a\tb\\c\nd\re"), &window);
        new QLabel(&window);                                        // no text
        (new QLabel(QStringLiteral("versteckt"), &window))->hide(); // hidden
        label->setAccessibleName(QStringLiteral("Name\tmit Tab"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QStringList lines =
            ViewTrace::snapshot(window).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0].section(QLatin1Char('\t'), 0, 3),
                 QStringLiteral("QWidget\t\tFenster\t1"));
        QCOMPARE(lines[1].section(QLatin1Char('\t'), 0, 3),
                 QStringLiteral("QLabel\tName\\tmit Tab\ta\\tb\\\\c\\nd\\re\t1"));
    }

    // A write held back, as a sync to disk waits behind a job's copy of a song, holds back
    // neither the window nor the next snapshot: the main thread releases the write while it is
    // held, and the trace then catches up with the text shown meanwhile.
    void aHeldWriteDoesNotHoldTheWindow() {
        QWidget window;
        auto* label = new QLabel(QStringLiteral("vorher"), &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        std::promise<void> release;
        const std::shared_future<void> released = release.get_future().share();
        std::atomic<bool> held{false};
        std::atomic<bool> releasedInTime{false};
        std::mutex lastWritten;
        QByteArray last;
        ViewTrace::install(window, QStringLiteral("unused"),
                           [&](const QString&, const QByteArray& snapshot) {
                               if (!held.exchange(true))
                                   releasedInTime =
                                       released.wait_for(5s) == std::future_status::ready;
                               const std::lock_guard lock(lastWritten);
                               last = snapshot;
                               return true;
                           });
        QTRY_VERIFY(held);
        label->setText(QStringLiteral("nachher"));
        release.set_value();
        const auto written = [&] {
            const std::lock_guard lock(lastWritten);
            return QString::fromUtf8(last);
        };
        QTRY_VERIFY(written().contains(QStringLiteral("nachher")));
        QVERIFY(releasedInTime);
    }
};

KM_REGISTER_VIEW_TEST(ViewTraceTests)
#include "ViewTraceTests.moc"
