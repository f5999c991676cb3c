// The number field under a German locale: shows a comma, takes both minus signs, commits on
// Return and on focus loss, restores an unparsable text, hands "nan" to the binding and keeps
// what the user types while it has focus.
#include "NumberField.h"
#include "ViewTestSupport.h"

#include <QLocale>
#include <QVBoxLayout>

#include <cmath>
#include <vector>

using kovix::view::NumberField;

namespace {

// A bound value that records every write and clamps to ±10, refusing what is not finite.
struct Bound {
    // The starting value, shown as "-0,1" at one decimal; every test that rejects input expects
    // the field to fall back to this text.
    double value = -0.1;
    std::vector<double> writes;

    // Both lambdas capture this, so the Bound must outlive any field built from the binding; the
    // field reads through the first lambda and writes through the second.
    NumberField::Binding binding() {
        return {[this] { return value; },
                [this](double typed) {
                    // Every write is recorded before the clamp, so the tests see the raw typed
                    // number, NaN included.
                    writes.push_back(typed);
                    // A non-finite value leaves value untouched, and 50000 is stored as 10, which
                    // the field then shows as "10,0".
                    if (std::isfinite(typed)) value = std::clamp(typed, -10.0, 10.0);
                }};
    }
};

struct Form {
    QWidget window;
    NumberField* field;
    NumberField* other; // somewhere for the focus to go

    explicit Form(Bound& bound) {
        auto* column = new QVBoxLayout(&window);
        field = new NumberField(QStringLiteral("Eingang"), 1, bound.binding());
        field->setObjectName(QStringLiteral("inputField"));
        // A second field with a getter fixed at 0 and a setter that does nothing, so clicking it
        // takes focus without touching the Bound.
        other = new NumberField(QStringLiteral("Höhen"), 1, {[] { return 0.0; }, [](double) {}});
        column->addWidget(field);
        column->addWidget(other);
        window.show();
        // The window must be active before the test clicks into it; otherwise a mouse click may
        // not give the field focus.
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }

    void type(const QString& text) {
        QTest::mouseClick(field, Qt::LeftButton);
        // Selecting everything first makes the typed text replace the shown value rather than add
        // to it; for empty text, Delete clears the selection.
        field->selectAll();
        if (text.isEmpty()) QTest::keyClick(field, Qt::Key_Delete);
        // Key by key; QTest's own helper knows only ASCII, and "−" is not.
        for (const QChar character : text)
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(character),
                                Qt::NoModifier);
    }
    // Moving focus to the other field is what makes the focus-loss commit happen.
    void leave() { QTest::mouseClick(other, Qt::LeftButton); }
};

} // namespace

class NumberFieldTests final : public QObject {
    Q_OBJECT

private slots:
    // The default locale is set before any field is built, so each field formats and parses with a
    // comma; cleanupTestCase puts the C locale back.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    void cleanupTestCase() { QLocale::setDefault(QLocale::c()); }

    void showsValueInLocaleWithHiddenTitle() {
        Bound bound;
        NumberField field(QStringLiteral("Eingang"), 1, bound.binding());
        QCOMPARE(field.text(), QStringLiteral("-0,1"));
        QCOMPARE(field.accessibleName(), QStringLiteral("Eingang"));
        bound.value = 3.25;
        field.refresh();
        // Only refresh() re-reads the getter: 3.25 at one decimal shows as "3,3", and displaying
        // never writes.
        QCOMPARE(field.text(), QStringLiteral("3,3"));
        QVERIFY(bound.writes.empty());
    }

    void commitsTypedText_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("byReturn");
        QTest::addColumn<double>("written");
        QTest::addColumn<QString>("shown");
        QTest::newRow("typographic minus, Return")
            << QStringLiteral("−0,5") << true << -0.5 << QStringLiteral("-0,5");
        QTest::newRow("ASCII minus, focus loss")
            << QStringLiteral("-0,3") << false << -0.3 << QStringLiteral("-0,3");
        QTest::newRow("more digits than shown")
            << QStringLiteral("2,46") << true << 2.46 << QStringLiteral("2,5");
        QTest::newRow("clamped by the binding")
            << QStringLiteral("50000") << false << 50000.0 << QStringLiteral("10,0");
        // NaN parses and is written, the binding keeps -0.1, and the field shows the value read
        // back.
        QTest::newRow("nan reaches the binding, which refuses it")
            << QStringLiteral("nan") << true << qQNaN() << QStringLiteral("-0,1");
    }
    void commitsTypedText() {
        QFETCH(QString, typed);
        QFETCH(bool, byReturn);
        QFETCH(double, written);
        QFETCH(QString, shown);
        Bound bound;
        Form form(bound);
        form.type(typed);
        if (byReturn)
            QTest::keyClick(form.field, Qt::Key_Return);
        else
            form.leave();
        QCOMPARE(bound.writes.size(), std::size_t(1));
        // NaN never compares equal, so it is checked with isnan instead of QCOMPARE.
        if (std::isnan(written))
            QVERIFY(std::isnan(bound.writes[0]));
        else
            QCOMPARE(bound.writes[0], written);
        QCOMPARE(form.field->text(), shown);
    }

    void unparsableTextIsRestored_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("letters") << QStringLiteral("abc");
        QTest::newRow("empty") << QString();
        // Under the German locale the point is not a decimal separator, so "0.5" fails to parse.
        QTest::newRow("point as decimal separator") << QStringLiteral("0.5");
        QTest::newRow("two minus signs") << QStringLiteral("−-1");
    }
    void unparsableTextIsRestored() {
        QFETCH(QString, typed);
        Bound bound;
        Form form(bound);
        form.type(typed);
        QTest::keyClick(form.field, Qt::Key_Return);
        QVERIFY(bound.writes.empty());
        QCOMPARE(form.field->text(), QStringLiteral("-0,1"));
    }

    void unchangedTextWritesNothing() {
        Bound bound;
        bound.value = 0.04; // shown as "0,0": Return must not round the value
        Form form(bound);
        QTest::mouseClick(form.field, Qt::LeftButton);
        QTest::keyClick(form.field, Qt::Key_Return);
        // If the unchanged "0,0" were committed on Return or on focus loss, it would overwrite
        // 0.04 with 0.
        form.leave();
        QVERIFY(bound.writes.empty());
        QCOMPARE(bound.value, 0.04);
    }

    void keepsTypingWhileFocused() {
        Bound bound;
        Form form(bound);
        form.type(QStringLiteral("4,"));
        bound.value = 7; // a model change while the user types
        form.field->refresh();
        // While the field has focus, refresh() keeps the user's partial text instead of showing 7.
        QCOMPARE(form.field->text(), QStringLiteral("4,"));
        form.leave(); // "4," parses as 4
        QCOMPARE(bound.writes, std::vector<double>{4.0});
        // Committing 4 replaced the stored 7, so it is set again; after focus has left, refresh()
        // shows the model value, "7,0".
        bound.value = 7;
        form.field->refresh();
        QCOMPARE(form.field->text(), QStringLiteral("7,0"));
    }
};

KM_REGISTER_VIEW_TEST(NumberFieldTests)
#include "NumberFieldTests.moc"
