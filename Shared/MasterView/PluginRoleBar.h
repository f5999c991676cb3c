// The plug-in's role bar: the picker between "Stem / Einzelspur" and "Master / Gesamtsumme" and
// the caption that explains the chosen role. Choosing a role calls the model's setPluginRole();
// the picker never writes the session, and it always shows the session's role, so a refused or
// undone switch moves it back. Main thread only; the model must outlive the bar.
#pragma once

#include <QWidget>

class QLabel;

namespace kovix::workflow {
class MasterModel;
}

namespace kovix::view {

class SegmentedControl;

class PluginRoleBar final : public QWidget {
    Q_OBJECT

public:
    explicit PluginRoleBar(workflow::MasterModel& model, QWidget* parent = nullptr);

    // Copies the model's role into the picker and the caption; writes nothing.
    void refresh();

private:
    workflow::MasterModel& model_;
    SegmentedControl* picker_;
    QLabel* caption_;
};

} // namespace kovix::view
