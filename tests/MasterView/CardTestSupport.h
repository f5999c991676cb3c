// What the card tests share: a shown window around one card over a fixture's model, typing into
// number fields with a commit by Return or by focus loss, the host's record of value events
// (one per address for each change step that moved it), and the sweep that every enabled control
// shows a tooltip.
#pragma once

#include "MasterAudioUnit.h"
#include "NumberField.h"
#include "ParameterTree.h"
#include "ViewTestSupport.h"
#include "WindowFixture.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QVBoxLayout>

#include <clocale>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace kovix::view::test {

// German number format for the fields, in Qt and in the process (the texts must still print a
// full stop).
inline void useGermanLocale() {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    std::setlocale(LC_ALL, "de_DE.UTF-8");
}

// Answers the model's file panels from a script, in order (an exhausted script cancels), and
// keeps every request.
class ScriptedPanels final : public workflow::FilePanels {
public:
    std::vector<workflow::PanelRequest> requests;
    std::deque<std::filesystem::path> answers;

    std::vector<std::filesystem::path> open(const workflow::PanelRequest& request) override {
        requests.push_back(request);
        if (answers.empty()) return {};
        std::filesystem::path answer = answers.front();
        answers.pop_front();
        return {answer};
    }
    std::optional<std::filesystem::path> save(const workflow::PanelRequest& request) override {
        auto chosen = open(request);
        if (chosen.empty()) return std::nullopt;
        return chosen.front();
    }
};

// An application model whose preset library is a temporary folder and whose panels are
// scripted; finished work is posted to the virtual-time loop.
struct FileWindowFixture {
    QTemporaryDir folder;
    std::shared_ptr<workflow::ManualMainLoop> loop = std::make_shared<workflow::ManualMainLoop>();
    std::shared_ptr<ScriptedPanels> panels = std::make_shared<ScriptedPanels>();
    std::unique_ptr<workflow::MasterModel> model;

    FileWindowFixture() {
        workflow::FileServices files;
        files.panels = panels;
        files.presetRoot = std::filesystem::path(folder.path().toStdString()) / "Presets";
        std::filesystem::create_directories(files.presetRoot);
        files.deliver = [loop = loop](std::function<void()> work) { loop->post(std::move(work)); };
        model = std::make_unique<workflow::MasterModel>(loop, nullptr, std::move(files));
    }

    // A stereo sine made by sox in the fixture's folder.
    std::filesystem::path sine(const QString& name, double seconds) const {
        const QString file = folder.filePath(name);
        QProcess sox;
        sox.start(QStringLiteral("sox"),
                  {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                   QStringLiteral("-c"), QStringLiteral("2"), file, QStringLiteral("synth"),
                   QString::number(seconds), QStringLiteral("sine"), QStringLiteral("440"),
                   QStringLiteral("gain"), QStringLiteral("-12")});
        if (!sox.waitForFinished(30000) || sox.exitCode() != 0) qWarning("sox failed");
        return file.toStdString();
    }

    // Runs the work the model's job hands back until the job is over (at most 60 s).
    bool finishJob() {
        QElapsedTimer waited;
        waited.start();
        while (model->busy() && waited.elapsed() < 60000) {
            loop->runPending();
            QThread::msleep(2);
        }
        QCoreApplication::processEvents();
        return !model->busy();
    }
};

template <class Card>
struct CardWindow {
    QWidget window;
    Card* card;
    QLineEdit* elsewhere; // where the focus goes when a field is left

    // The card is built over the fixture's model with any further arguments of its own.
    template <class Fixture, class... Arguments>
    explicit CardWindow(Fixture& fixture, Arguments... arguments) {
        window.setAutoFillBackground(true);
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(24, 24, 24, 24);
        card = new Card(*fixture.model, arguments...);
        column->addWidget(card);
        elsewhere = new QLineEdit;
        elsewhere->setObjectName(QStringLiteral("elsewhere"));
        elsewhere->setFixedHeight(1);
        column->addWidget(elsewhere);
        window.resize(940, window.sizeHint().height());
        window.show();
        if (!QTest::qWaitForWindowActive(&window)) qWarning("card window not active");
        QCoreApplication::processEvents();
    }

    template <class Widget>
    Widget* find(const QString& name) const {
        return card->template findChild<Widget*>(name);
    }
};

// Whether the card shows the named widget.
template <class Card>
bool shows(const CardWindow<Card>& shown, const char* name) {
    auto* widget = shown.template find<QWidget>(QString::fromLatin1(name));
    return widget && widget->isVisibleTo(shown.card);
}

// The named label's text while the card shows it, else empty.
template <class Card>
QString labelText(const CardWindow<Card>& shown, const char* name) {
    return shows(shown, name) ? shown.template find<QLabel>(QString::fromLatin1(name))->text()
                              : QString();
}

enum class Commit { Return, FocusLoss };

// Types `text` into the field in place of what it shows and commits it.
inline void typeInto(QLineEdit* field, const QString& text, Commit commit, QWidget* elsewhere) {
    QTest::mouseClick(field, Qt::LeftButton);
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    for (const QChar character : text)
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(character),
                            Qt::NoModifier);
    if (commit == Commit::Return)
        QTest::keyClick(field, Qt::Key_Return);
    else
        elsewhere->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
}

// A click on a checkbox's box (its centre may lie beyond the text of a stretched box).
inline void clickBox(QWidget* checkBox) {
    QTest::mouseClick(checkBox, Qt::LeftButton, {}, QPoint(6, checkBox->height() / 2));
}

// The value events the host receives from the unit's gestures, per address.
struct HostEvents {
    std::shared_ptr<platform::ParameterTree> tree;
    platform::ParameterTree::ObserverToken token;
    std::vector<platform::ParameterEvent> events;

    explicit HostEvents(audiounit::MasterAudioUnit& unit) : tree(unit.parameterTree()) {
        token = tree->addParameterObserver(
            [this](const platform::ParameterEvent& event) { events.push_back(event); });
    }
    ~HostEvents() { tree->removeParameterObserver(token); }
    std::vector<float> values(platform::ParameterAddress address) const {
        std::vector<float> found;
        for (const auto& event : events)
            if (event.address == address && event.eventType == platform::ParameterEventType::value)
                found.push_back(event.value);
        return found;
    }
    std::size_t valueEvents() const {
        std::size_t count = 0;
        for (const auto& event : events)
            count += event.eventType == platform::ParameterEventType::value;
        return count;
    }
};

// The tooltip Qt shows for a widget: its own, else the nearest ancestor's below `top`.
// The colour a label's text is drawn in.
inline QColor textColour(const QWidget& label) {
    return label.palette().color(QPalette::Active, QPalette::WindowText);
}

inline QString shownToolTip(const QWidget* widget, const QWidget* top) {
    for (const QWidget* at = widget; at && at != top; at = at->parentWidget())
        if (!at->toolTip().isEmpty()) return at->toolTip();
    return {};
}

// Every enabled, visible control of `root` (buttons, sliders, text fields, pickers) that shows
// no tooltip, by object name or class.
inline QStringList controlsWithoutToolTip(const QWidget* root) {
    QStringList missing;
    for (const QWidget* widget : root->findChildren<QWidget*>()) {
        const bool control = qobject_cast<const QAbstractButton*>(widget) ||
                             qobject_cast<const QAbstractSlider*>(widget) ||
                             qobject_cast<const QLineEdit*>(widget) ||
                             qobject_cast<const QComboBox*>(widget);
        if (!control || !widget->isVisibleTo(root) || !widget->isEnabled()) continue;
        if (shownToolTip(widget, root).isEmpty())
            missing << (widget->objectName().isEmpty()
                            ? QString::fromLatin1(widget->metaObject()->className())
                            : widget->objectName());
    }
    return missing;
}

} // namespace kovix::view::test
