// Cards 01 and 02: the measured profile of what is mastered (the song file, the stem sum or the
// host's live signal) and of the optional reference song, with the commands that produce them.
// Card 01 in the plug-in also shows the host's signal, the live-analysis button and its message.
//
// The card keeps no state: refresh() shows, hides and retitles its rows from the model and
// writes nothing; model changes reach it folded into one refresh per event-loop turn. Main
// thread only; the model must outlive the card.
#pragma once

#include <QWidget>

class QLabel;

namespace kovix::workflow {
class MasterModel;
}

namespace kovix::view {

class ActionButton;
class CardFrame;
class MiddleElidedLabel;

class ProfileCard final : public QWidget {
    Q_OBJECT

public:
    // reference: card 02 (the reference song), else card 01.
    ProfileCard(workflow::MasterModel& model, bool reference, QWidget* parent = nullptr);

    void refresh();

private:
    QWidget* statistic(const QString& title, QLabel*& value);
    QWidget* buttonRow();

    workflow::MasterModel& model_;
    const bool reference_;
    CardFrame* frame_;
    MiddleElidedLabel* title_;
    QLabel* hint_ = nullptr;
    QLabel* rms_ = nullptr;
    QLabel* lufs_ = nullptr;
    QLabel* peak_ = nullptr;
    QLabel* crest_ = nullptr;
    ActionButton* load_ = nullptr;
    ActionButton* analysis_ = nullptr;
    QLabel* message_ = nullptr;
};

} // namespace kovix::view
