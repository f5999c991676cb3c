/*
 * Builds the fixed header row: a painted icon tile, a column with the title and the letter-spaced
 * subtitle, a stretch, and a capsule badge whose text depends only on the constructor's plugin
 * flag. IconTile and Badge paint their own translucent accent backgrounds on each paint event,
 * reading accent() at that moment. Each part gets an object name, which the view trace writes as
 * the last field of a widget's line.
 */
#include "WindowHeader.h"

#include "Look.h"
#include "SymbolIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace kovix::view {
namespace {

// Both sides of the tile; the symbol below is centred from the widget's size, so changing this
// moves the symbol with it.
constexpr int kTileSize = 48;

// The 48 × 48 tile: `accent` at 13 % under the "waveform.path" symbol in `accent`.
class IconTile final : public QWidget {
public:
    IconTile() { setFixedSize(kTileSize, kTileSize); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor fill = accent();
        fill.setAlphaF(0.13f);
        painter.setBrush(fill);
        painter.drawRoundedRect(rect(), 12, 12);
        constexpr int kSymbolSize = 25; // the symbol's 25-point type size
        // Integer centring: (48 - 25) / 2 = 11, so the symbol starts 11 px from the left and top
        // and leaves 12 px on the right and bottom.
        const QRect symbol((width() - kSymbolSize) / 2, (height() - kSymbolSize) / 2, kSymbolSize,
                           kSymbolSize);
        symbolIcon(QStringLiteral("waveform.path"), accent()).paint(&painter, symbol);
    }
};

// The capsule behind the badge text: `accent` at 12 %, fully rounded ends.
class Badge final : public QLabel {
public:
    explicit Badge(const QString& text) : QLabel(text) {
        QFont font = fontOfSize(QStringLiteral("DejaVu Sans"), 10);
        font.setWeight(QFont::DemiBold);
        setFont(font);
        setTextColour(*this, accent());
        setContentsMargins(12, 8, 12, 8);
        // Fixed in both directions keeps the capsule at the size of its text plus margins instead
        // of stretching with the row.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor fill = accent();
        fill.setAlphaF(0.12f);
        painter.setBrush(fill);
        // Half the height as the corner radius turns both ends into semicircles, however wide the
        // text makes the badge.
        const qreal radius = height() / 2.0;
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
        // The background painter must end before QLabel paints the text, because Qt allows only
        // one active painter on a widget at a time.
        painter.end();
        QLabel::paintEvent(event);
    }
};

QLabel* titleLabel() {
    auto* title = new QLabel(QStringLiteral("K.O.V.I.X. MASTERING"));
    title->setObjectName(QStringLiteral("windowTitle"));
    QFont font = fontOfSize(QStringLiteral("DejaVu Sans"), 22);
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    return title;
}

QLabel* subtitleLabel() {
    auto* subtitle = new QLabel(QStringLiteral("REFERENZ · KLANG · DYNAMIK"));
    subtitle->setObjectName(QStringLiteral("windowSubtitle"));
    QFont font = fontOfSize(QStringLiteral("DejaVu Sans"), 10);
    font.setWeight(QFont::Medium);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    subtitle->setFont(font);
    setTextColour(*subtitle, secondaryText());
    return subtitle;
}

} // namespace

WindowHeader::WindowHeader(bool plugin, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 24, 24, 24);
    row->setSpacing(12);
    auto* tile = new IconTile;
    // The tile has no text, so the view trace lists it only if it gets an accessible name; the
    // labels and the badge are listed by their text.
    tile->setObjectName(QStringLiteral("iconTile"));
    row->addWidget(tile, 0, Qt::AlignVCenter);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(titleLabel());
    titles->addWidget(subtitleLabel());
    row->addLayout(titles);
    // The stretch takes all free width, pushing the badge to the right edge.
    row->addStretch(1);

    auto* badge =
        new Badge(plugin ? QStringLiteral("LV2 · PLUG-IN") : QStringLiteral("LINUX · MASTERING"));
    badge->setObjectName(QStringLiteral("badge"));
    row->addWidget(badge, 0, Qt::AlignVCenter);
}

} // namespace kovix::view
