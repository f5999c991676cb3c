// The kit's behaviour: click shortcuts that respect the disabled state and leave a focused text
// field its own undo, the segmented picker that reports only the user's choice, and the refresh
// bridge that folds a burst of change signals into one refresh.
#include "ActionButton.h"
#include "ClickShortcut.h"
#include "NumberField.h"
#include "RefreshBridge.h"
#include "SegmentedControl.h"
#include "ViewTestSupport.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

using namespace kovix::view;

namespace {

// A stand-in for a model: any object whose own class declares change signals.
class Publisher final : public QObject {
    Q_OBJECT
signals:
    void sessionChanged();
    void busyChanged();
    void progressChanged(double progress);
};

} // namespace

class KitBehaviourTests final : public QObject {
    Q_OBJECT

private slots:
    // Checks that a click shortcut clicks its button only while the button is enabled and no text
    // field has the focus, and that Ctrl+Z and Ctrl+Shift+Z each reach only their own button.
    void shortcutActsLikeClick() {
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* undo =
            new ActionButton(QStringLiteral("Rückgängig"), QStringLiteral("arrow.uturn.backward"));
        auto* redo =
            new ActionButton(QStringLiteral("Wiederholen"), QStringLiteral("arrow.uturn.forward"));
        addClickShortcut(*undo, QKeySequence(Qt::CTRL | Qt::Key_Z));
        addClickShortcut(*redo, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
        double typed = 1;
        // The field reads `typed` through its first function and discards every write through the
        // second, so the Ctrl+Z step below edits only the field's own text.
        auto* field =
            new NumberField(QStringLiteral("Eingang"), 1, {[&] { return typed; }, [](double) {}});
        column->addWidget(undo);
        column->addWidget(redo);
        column->addWidget(field);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QSignalSpy undone(undo, &QPushButton::clicked);
        QSignalSpy redone(redo, &QPushButton::clicked);

        // The focus goes to a button, not the field, so the keys sent to the window reach the
        // shortcuts and are not taken as typing.
        undo->setFocus();
        QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(undone.size(), 1);
        QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(redone.size(), 1);
        // Undo still counts 1 after Ctrl+Shift+Z, so the shifted chord does not also match the
        // plain Ctrl+Z shortcut.
        QCOMPARE(undone.size(), 1);

        undo->setEnabled(false);
        redo->setEnabled(false);
        QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        // Neither count moved: a disabled button's shortcut clicks nothing.
        QCOMPARE(undone.size(), 1);
        QCOMPARE(redone.size(), 1);

        // In a focused text field the keys edit its text, and no button is clicked.
        undo->setEnabled(true);
        // The click gives the field the focus, and End puts the caret at the end, so the typed 5
        // is appended to the shown text.
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClick(field, Qt::Key_End);
        const QString shown = field->text();
        QTest::keyClick(field, Qt::Key_5);
        QCOMPARE(field->text(), shown + u'5');
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(field->text(), shown);
        // Undo was enabled again before this step, so its count staying at 1 shows that the
        // focused field, not the disabled state, kept Ctrl+Z for itself.
        QCOMPARE(undone.size(), 1);
    }

    void segmentedControlReportsOnlyUserChoices() {
        // The second string of each pair is the value that setValue, value() and `chosen` use;
        // "Stereo" selects segment 0 and "Stems" selects segment 1.
        SegmentedControl picker(QStringLiteral("Arbeitsweise"),
                                {{QStringLiteral("Stereo-Mastering"), QStringLiteral("Stereo")},
                                 {QStringLiteral("Stem-Mastering"), QStringLiteral("Stems")}});
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        QSignalSpy chosen(&picker, &SegmentedControl::chosen);
        QCOMPARE(picker.accessibleName(), QStringLiteral("Arbeitsweise"));
        // Before any setValue no segment is checked and the value is empty.
        QCOMPARE(picker.value(), QString());

        picker.setValue(QStringLiteral("Stereo"));
        QCOMPARE(picker.value(), QStringLiteral("Stereo"));
        QVERIFY(picker.segmentButton(0)->isChecked());
        // Setting the value from code checks the segment but emits no `chosen`.
        QCOMPARE(chosen.size(), 0);

        QTest::mouseClick(picker.segmentButton(1), Qt::LeftButton);
        QCOMPARE(chosen.size(), 1);
        // A mouse click is a user's choice: one `chosen` carrying the segment's value.
        QCOMPARE(chosen[0][0].toString(), QStringLiteral("Stems"));

        // A value no segment has clears the selection.
        picker.setValue(QStringLiteral("Mono"));
        QCOMPARE(picker.value(), QString());
        QVERIFY(!picker.segmentButton(0)->isChecked());
        QVERIFY(!picker.segmentButton(1)->isChecked());
        // Clearing the selection from code also emits nothing, so the count stays at the one
        // click.
        QCOMPARE(chosen.size(), 1);
    }

    void bridgeFoldsBurstIntoOneRefresh() {
        Publisher model;
        QWidget view;
        int refreshes = 0;
        // The view is the bridge's parent and ends its life; the callback only counts refreshes.
        auto* bridge = new RefreshBridge(&view, [&] { ++refreshes; });
        // It watches the signals that Publisher itself declares, including progressChanged with
        // its argument; QObject's own signals are left out, as the last step shows.
        bridge->watchAllSignals(model);

        // The burst has eleven emissions over all three signals, all before the event loop runs.
        for (int write = 0; write < 5; ++write) {
            emit model.sessionChanged();
            emit model.progressChanged(write / 5.0);
        }
        emit model.busyChanged();
        QCOMPARE(refreshes, 0); // nothing until the event loop turns
        QCoreApplication::processEvents();
        QCOMPARE(refreshes, 1);
        // A second turn of the loop finds no refresh left over from the burst.
        QCoreApplication::processEvents();
        QCOMPARE(refreshes, 1);

        emit model.busyChanged();
        QCoreApplication::processEvents();
        // A single signal after the loop has turned schedules a new refresh, so folding covers
        // only one turn.
        QCOMPARE(refreshes, 2);

        // QObject's own signals are not the model's changes.
        model.setObjectName(QStringLiteral("renamed"));
        QCoreApplication::processEvents();
        QCOMPARE(refreshes, 2);
    }

    void refreshQueuedForAGoneViewIsDropped() {
        Publisher model;
        int refreshes = 0;
        {
            QWidget view;
            // The bridge is a child of the stack view, so it goes when the scope closes.
            auto* bridge = new RefreshBridge(&view, [&] { ++refreshes; });
            bridge->watchAllSignals(model);
            // The refresh is queued while the view still exists, and the view is destroyed before
            // the loop runs.
            emit model.sessionChanged();
        }
        QCoreApplication::processEvents();
        QCOMPARE(refreshes, 0);
        // With the bridge destroyed, the model's signal reaches nothing.
        emit model.sessionChanged(); // no longer connected
        QCoreApplication::processEvents();
        QCOMPARE(refreshes, 0);
    }
};

KM_REGISTER_VIEW_TEST(KitBehaviourTests)
#include "KitBehaviourTests.moc"
