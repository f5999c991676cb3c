// The open and save panels through which the workflow model reaches the user's files.
//
// Rules: called on the main thread only, modal (the call returns once the user has answered).
// A cancelled panel gives no path; the model then changes nothing and sets no text. Name
// filters are case-blind patterns ("*.[Ww][Aa][Vv]") because Linux file dialogs filter by
// exact case; whatever a panel returns is still checked by the reader that opens it. The
// application answers with QFileDialog; tests answer from a script and log each request.
#pragma once

#include <QString>
#include <QStringList>

#include <filesystem>
#include <optional>
#include <vector>

namespace kovix::workflow {

enum class PanelKind {
    audio,       // one song or reference file
    audioFiles,  // several stem files
    preset,      // a preset file (".kovimaster" or JSON)
    project,     // a project package (a folder chosen as one item)
    wav,         // save: an exported WAV file
    presetFile,  // save: a preset file
    projectSave, // save: a project package
};

struct PanelRequest {
    PanelKind kind = PanelKind::audio;
    QString message = {};      // the panel's prompt; empty for none
    QStringList filters = {};  // name patterns, case-blind
    QString proposedName = {}; // save panels only
    bool multiple = false;     // open panels: several files may be chosen
};

class FilePanels {
public:
    virtual ~FilePanels() = default;
    // The chosen files; empty when cancelled.
    virtual std::vector<std::filesystem::path> open(const PanelRequest& request) = 0;
    // The chosen destination; none when cancelled.
    virtual std::optional<std::filesystem::path> save(const PanelRequest& request) = 0;
};

// A panel set that the user always cancels: the model's panels until an application gives it
// real ones (the plug-in's commands that need panels are not offered).
class NoFilePanels final : public FilePanels {
public:
    std::vector<std::filesystem::path> open(const PanelRequest&) override { return {}; }
    std::optional<std::filesystem::path> save(const PanelRequest&) override { return {}; }
};

// Case-blind form of a name pattern: "*.wav" becomes "*.[Ww][Aa][Vv]".
QString caseBlindPattern(const QString& pattern);

} // namespace kovix::workflow
