// The strip of band tabs under the heading: one tab per band, the current one highlighted in
// its band's colour, a disabled band's tab dimmed. A click selects the band; whenever the
// current band changes the strip scrolls its tab to the centre. Main thread only.
#pragma once

#include <QScrollArea>
#include <vector>

class QHBoxLayout;

namespace kovix::view {
class EqualizerPanel;
}

namespace kovix::view::eq {

class BandTab;

class BandTabs final : public QScrollArea {
    Q_OBJECT

public:
    explicit BandTabs(EqualizerPanel& panel, QWidget* parent = nullptr);

    void refresh();
    QWidget* tab(int index) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void centre(int index);

    EqualizerPanel& panel_;
    QHBoxLayout* row_;
    std::vector<BandTab*> tabs_;
    int centred_ = -1;
};

} // namespace kovix::view::eq
