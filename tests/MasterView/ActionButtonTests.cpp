// The titled button and the card frame: exact size, the primary and ordinary looks composited as
// the window draws them (probed on rendered pixels), and a card with both kinds of button.
#include "ActionButton.h"
#include "CardFrame.h"
#include "Look.h"
#include "ViewTestSupport.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace kovix::view;

namespace {

// `over` drawn at `opacity` on an opaque `under`.
QColor composite(QColor under, QColor over, double opacity) {
    const auto mix = [opacity](int a, int b) { return qRound(a + (b - a) * opacity); };
    return QColor(mix(under.red(), over.red()), mix(under.green(), over.green()),
                  mix(under.blue(), over.blue()));
}

const QColor kWhite(255, 255, 255);

struct Look {
    QColor background;
    QColor outlineColour;
    double outlineOpacity;
    QColor foreground;
};

// The looks from their definitions: the button's layers over the window's background.
Look expectedLook(bool primary) {
    const QColor window = windowBackground();
    const QColor background =
        primary ? composite(window, accent(), 0.18) : composite(window, kWhite, 0.065);
    const QColor foreground = primary ? accent() : composite(background, kWhite, 0.85);
    return {background, primary ? accent() : kWhite, primary ? 0.35 : 0.10, foreground};
}

// The 1-point outline at its opacity over the edge pixel, which the antialiased fill covers only
// in part: over some mix of window and button background.
bool isOutline(const QColor& pixel, const Look& look) {
    for (int percent = 0; percent <= 100; ++percent) {
        const QColor under = composite(windowBackground(), look.background, percent / 100.0);
        if (test::sameColour(pixel, composite(under, look.outlineColour, look.outlineOpacity)))
            return true;
    }
    return false;
}

bool contains(const QImage& image, const QColor& colour) {
    for (int y = 1; y < image.height() - 1; ++y)
        for (int x = 1; x < image.width() - 1; ++x)
            if (test::sameColour(image.pixelColor(x, y), colour)) return true;
    return false;
}

// The box around every pixel inside the rounded corners that differs from the button's background
// by more than a tint.
QRect inkBounds(const QImage& image, const QColor& background) {
    QRect bounds;
    for (int y = 2; y < image.height() - 2; ++y)
        for (int x = 6; x < image.width() - 6; ++x) {
            const QColor pixel = image.pixelColor(x, y);
            const int distance = std::abs(pixel.red() - background.red()) +
                                 std::abs(pixel.green() - background.green()) +
                                 std::abs(pixel.blue() - background.blue());
            if (distance > 60) bounds |= QRect(x, y, 1, 1);
        }
    return bounds;
}

} // namespace

class ActionButtonTests final : public QObject {
    Q_OBJECT

private slots:
    void sizeIsFixedWhateverTheTitle() {
        QWidget window;
        auto* row = new QHBoxLayout(&window);
        auto* shortTitle = new ActionButton(QStringLiteral("Start"), QStringLiteral("play.fill"));
        const QString longTitle =
            QStringLiteral("Messwerte zurücksetzen und alle Einstellungen übernehmen");
        auto* longOne = new ActionButton(longTitle, QStringLiteral("arrow.counterclockwise"));
        row->addWidget(shortTitle);
        row->addWidget(longOne, 1); // offered all the room there is
        window.resize(900, 80);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(shortTitle->size(), QSize(156, 30));
        QCOMPARE(longOne->size(), QSize(156, 30));
        QCOMPARE(shortTitle->text(), QStringLiteral("Start"));
        // The long title is shortened at its end and still names the button in full.
        QVERIFY(longOne->text().endsWith(QChar(0x2026)));
        QVERIFY(longTitle.startsWith(longOne->text().chopped(1)));
        QCOMPARE(longOne->accessibleName(), longTitle);
        QCOMPARE(longOne->font().pixelSize(), 11); // a point is a logical pixel
        QCOMPARE(longOne->font().weight(), QFont::Medium);
    }

    void primaryAndOrdinaryDifferOnlyInColours() {
        QWidget window;
        window.setAutoFillBackground(true);
        auto* row = new QHBoxLayout(&window);
        auto* ordinary = new ActionButton(QStringLiteral("Stopp"), QStringLiteral("stop.fill"));
        auto* primary =
            new ActionButton(QStringLiteral("Stopp"), QStringLiteral("stop.fill"), true);
        row->addWidget(ordinary);
        row->addWidget(primary);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(ordinary->property("primary").toBool(), false);
        QCOMPARE(primary->property("primary").toBool(), true);

        const QImage shot = test::screenshot(window, QStringLiteral("action-buttons"));
        QRect inks[2];
        for (const bool isPrimary : {false, true}) {
            const ActionButton* button = isPrimary ? primary : ordinary;
            const QImage image = shot.copy(button->geometry());
            const Look look = expectedLook(isPrimary);
            const Look other = expectedLook(!isPrimary);
            QVERIFY(test::sameColour(image.pixelColor(3, 15), look.background));
            QVERIFY(test::sameColour(image.pixelColor(152, 15), look.background));
            QVERIFY(isOutline(image.pixelColor(0, 15), look));
            QVERIFY(isOutline(image.pixelColor(78, 29), look));
            QVERIFY(!isOutline(image.pixelColor(0, 15), other));
            // The filled stop symbol shows the foreground at full strength.
            QVERIFY(contains(image, look.foreground));
            QVERIFY(!contains(image, other.foreground));
            inks[isPrimary] = inkBounds(image, look.background);
        }
        // Symbol and title sit on the same pixels in both looks.
        QVERIFY(!inks[0].isEmpty());
        QCOMPARE(inks[1], inks[0]);

        primary->setPrimary(false);
        const QImage demoted = window.grab().toImage().copy(primary->geometry());
        QCOMPARE(primary->property("primary").toBool(), false);
        QVERIFY(test::sameColour(demoted.pixelColor(3, 15), expectedLook(false).background));
    }

    void cardShowsHeadingAsWrittenOnPanel() {
        QWidget window;
        window.setAutoFillBackground(true);
        auto* column = new QVBoxLayout(&window);
        auto* card = new CardFrame(QStringLiteral("07  PRESETS & EXPORT"));
        auto* content = new QWidget;
        auto* buttons = new QHBoxLayout(content);
        buttons->setContentsMargins(0, 0, 0, 0);
        buttons->addWidget(new ActionButton(QStringLiteral("Speichern"),
                                            QStringLiteral("square.and.arrow.down.fill"), true));
        buttons->addWidget(new ActionButton(QStringLiteral("Laden"), QStringLiteral("folder")));
        auto* disabled = new ActionButton(QStringLiteral("Importieren"),
                                          QStringLiteral("square.and.arrow.down"));
        disabled->setEnabled(false);
        buttons->addWidget(disabled);
        buttons->addStretch(1);
        card->setContent(content);
        column->addWidget(card);
        window.resize(620, 130);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QCOMPARE(card->heading(), QStringLiteral("07  PRESETS & EXPORT"));
        auto* heading = card->findChild<QLabel*>(QStringLiteral("cardHeading"));
        QVERIFY(heading);
        QCOMPARE(heading->font().pixelSize(), 10);
        QCOMPARE(heading->font().weight(), QFont::DemiBold);
        QVERIFY(std::abs(heading->font().letterSpacing() - 1.3) <= 1.0 / 64); // stored in 1/64
        QCOMPARE(card->width(), window.width() - 2 * column->contentsMargins().left());

        const QImage shot = test::screenshot(window, QStringLiteral("card-with-buttons"));
        const QImage cardImage = shot.copy(card->geometry());
        QVERIFY(
            test::sameColour(cardImage.pixelColor(card->width() - 5, card->height() / 2), panel()));
        const QColor edge = cardImage.pixelColor(0, card->height() / 2);
        bool outlined = false; // the outline over a partly covered edge, as for the buttons
        for (int percent = 0; percent <= 100 && !outlined; ++percent)
            outlined = test::sameColour(
                edge,
                composite(composite(windowBackground(), panel(), percent / 100.0), kWhite, 0.055));
        QVERIFY(outlined);
        QVERIFY(contains(shot.copy(heading->geometry().translated(card->pos())), accent()));
        // Content starts 12 points below the heading, 18 from the card's edges.
        QCOMPARE(heading->geometry().left(), 18);
        QCOMPARE(heading->geometry().top(), 18);
        QCOMPARE(content->geometry().top(), heading->geometry().bottom() + 1 + 12);
    }
};

KM_REGISTER_VIEW_TEST(ActionButtonTests)
#include "ActionButtonTests.moc"
