// The painted symbols: every name the views use draws a symbol of its own, in the colour asked
// for, fainter when disabled; a gallery screenshot shows them all.
#include "Look.h"
#include "SymbolIcon.h"
#include "ViewTestSupport.h"

#include <QGridLayout>
#include <QLabel>

using namespace kovix::view;

namespace {

// The symbol names the window's buttons, captions and EQ card name.
const QStringList kNamedSymbols = {"arrow.counterclockwise",
                                   "arrow.counterclockwise.circle",
                                   "arrow.uturn.backward",
                                   "arrow.uturn.forward",
                                   "folder",
                                   "headphones",
                                   "line.3.horizontal.decrease",
                                   "line.diagonal",
                                   "minus",
                                   "minus.circle",
                                   "pause.fill",
                                   "play.fill",
                                   "plus",
                                   "power",
                                   "slider.horizontal.3",
                                   "speaker.slash",
                                   "square.and.arrow.down",
                                   "square.and.arrow.down.fill",
                                   "square.and.arrow.up",
                                   "stop.circle",
                                   "stop.fill",
                                   "sum",
                                   "wand.and.stars",
                                   "waveform",
                                   "waveform.path"};

// Draws the symbol at 48 by 48 pixels in the accent colour. The image is converted to ARGB32 so
// that pixel() and qAlpha read every symbol in one known format.
QImage render(const QString& name, QIcon::Mode mode = QIcon::Normal) {
    return symbolIcon(name, accent())
        .pixmap(QSize(48, 48), mode)
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

// Scans every pixel and returns the highest alpha found. An empty or fully transparent image gives
// 0; any fully opaque pixel gives 255.
int maxAlpha(const QImage& image) {
    int most = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) most = std::max(most, qAlpha(image.pixel(x, y)));
    return most;
}

} // namespace

class SymbolIconTests final : public QObject {
    Q_OBJECT

private slots:
    void everyNamedSymbolIsPaintedAndDistinct() {
        // QStringList equality checks the order too, so the painter's name list must match this
        // list item by item.
        QCOMPARE(symbolNames(), kNamedSymbols);
        QList<QImage> images;
        for (const QString& name : kNamedSymbols) {
            const QImage image = render(name);
            // Every symbol needs at least one fully opaque pixel; a blank or faint drawing fails,
            // and the failure message names the symbol.
            QVERIFY2(maxAlpha(image) == 255, qPrintable(name));
            // Full-strength pixels carry exactly the colour asked for.
            bool foundAccent = false;
            // Both loops stop at the first pixel that matches the accent exactly.
            for (int y = 0; y < image.height() && !foundAccent; ++y)
                for (int x = 0; x < image.width() && !foundAccent; ++x)
                    foundAccent = image.pixel(x, y) == accent().rgba();
            QVERIFY2(foundAccent, qPrintable(name));
            // Each image is compared with every earlier one. With 25 names that makes 300
            // comparisons, so no two names may draw the same picture.
            for (int other = 0; other < images.size(); ++other)
                QVERIFY2(images[other] != image,
                         qPrintable(name + " looks like " + kNamedSymbols[other]));
            images << image;
        }
    }

    void unknownNameGivesNoSymbol() {
        // "play" is not a known name (only "play.fill" is), and an empty name is not one either.
        // Both give a null icon.
        QVERIFY(symbolIcon(QStringLiteral("play"), accent()).isNull());
        QVERIFY(symbolIcon(QString(), accent()).isNull());
    }

    void disabledSymbolIsFainter() {
        const int normal = maxAlpha(render(QStringLiteral("stop.fill")));
        // The disabled mode is expected at about a third of full alpha, 85 of 255. The check
        // allows one unit either way for rounding.
        const int disabled = maxAlpha(render(QStringLiteral("stop.fill"), QIcon::Disabled));
        QCOMPARE(normal, 255);
        QVERIFY(std::abs(disabled - 85) <= 1);
    }

    void translucentColourFadesTheWholeSymbol() {
        // Crossing strokes must not add up: the plus sign's centre is as faint as its arms.
        QColor halfWhite(255, 255, 255, 128);
        const QImage image =
            symbolIcon(QStringLiteral("plus"), halfWhite).pixmap(QSize(48, 48)).toImage();
        // Pixel (24, 24) is the centre where the two bars of the plus cross, and (24, 14) lies on
        // the vertical arm ten pixels above it. Both must keep the colour's alpha of 128.
        QCOMPARE(qAlpha(image.pixel(24, 24)), 128);
        QCOMPARE(qAlpha(image.pixel(24, 14)), 128);
    }

    void gallery() {
        QWidget sheet;
        sheet.setAutoFillBackground(true);
        auto* grid = new QGridLayout(&sheet);
        for (int index = 0; index < kNamedSymbols.size(); ++index) {
            const QString& name = kNamedSymbols[index];
            auto* large = new QLabel;
            large->setPixmap(symbolIcon(name, accent()).pixmap(QSize(32, 32)));
            auto* small = new QLabel;
            small->setPixmap(symbolIcon(name, primaryText()).pixmap(QSize(14, 14)));
            auto* label = new QLabel(name);
            // Two symbols share each grid row, and each symbol uses three columns: large icon,
            // small icon, name. For example, index 5 goes to row 2, starting at column 3.
            const int row = index / 2;
            const int column = (index % 2) * 3;
            grid->addWidget(large, row, column);
            grid->addWidget(small, row, column + 1);
            grid->addWidget(label, row, column + 2);
        }
        sheet.show();
        // The window must be exposed on screen before it is grabbed, or the screenshot could be
        // empty.
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QVERIFY(!test::screenshot(sheet, QStringLiteral("symbols")).isNull());
    }
};

KM_REGISTER_VIEW_TEST(SymbolIconTests)
#include "SymbolIconTests.moc"
