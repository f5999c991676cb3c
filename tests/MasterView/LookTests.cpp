// The dark look that every view shares: Fusion, the program's colours in the palette, and a
// window that really paints them.
#include "ViewTestSupport.h"

#include <QPalette>
#include <QStyle>

namespace test = kovix::view::test;

namespace {

// The colours as sRGB fractions, scaled to 8 bits.
QColor srgb(double red, double green, double blue) {
    // Each fraction is scaled by 255 and rounded, so 0.81 gives 206.55, which becomes 207.
    return QColor(qRound(red * 255), qRound(green * 255), qRound(blue * 255));
}

} // namespace

class LookTests : public QObject {
    Q_OBJECT

private slots:
    void usesFusionWithTheProgramsColours() {
        // Every view test relies on this application-wide style, palette and font set up before
        // the tests run.
        QCOMPARE(QApplication::style()->name(), QStringLiteral("fusion"));
        const QPalette palette = QApplication::palette();
        QVERIFY(test::sameColour(palette.color(QPalette::Window), srgb(0.065, 0.08, 0.105)));
        QVERIFY(test::sameColour(palette.color(QPalette::Highlight), srgb(0.30, 0.81, 0.73)));
        // The accent is the same colour as the palette's Highlight, and it is fully opaque.
        QVERIFY(test::sameColour(kovix::view::accent(), srgb(0.30, 0.81, 0.73)));
        QCOMPARE(kovix::view::accent().alpha(), 255);
        for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            // The text roles are white at 92 % opacity when enabled and 30 % when disabled.
            QCOMPARE(palette.color(role), QColor::fromRgbF(1, 1, 1, 0.92));
            QCOMPARE(palette.color(QPalette::Disabled, role), QColor::fromRgbF(1, 1, 1, 0.30));
        }
        QCOMPARE(kovix::view::secondaryText(), QColor::fromRgbF(1, 1, 1, 0.55));
        QCOMPARE(QApplication::font().family(), QStringLiteral("DejaVu Sans"));
    }

    void aWindowPaintsTheDarkBackground() {
        QWidget window;
        window.resize(40, 30);
        window.show();
        const QImage image = test::screenshot(window, QStringLiteral("Look-window"));
        // The centre pixel of the 40 × 30 window must carry the Window colour, which proves the
        // background is actually painted, not only set in the palette.
        QVERIFY(test::sameColour(image.pixelColor(20, 15), srgb(0.065, 0.08, 0.105)));
    }
};

KM_REGISTER_VIEW_TEST(LookTests)
#include "LookTests.moc"
