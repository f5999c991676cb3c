// The 0.1 s poll: opens a handed-over package that waited, adopts what the host restored or
// automated, feeds the signal status, the meters and the live-analysis progress, and the readouts.
#include "MasterModel.h"

#include "AutomationMap.h"
#include "RealtimePreview.h"
#include "StoredSession.h"

#include <charconv>

namespace kovix::workflow {

namespace {

// printf's "%.0f" in every locale: the text never depends on the process's number format.
QString wholeNumber(double value) {
    char digits[32];
    const auto result =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 0);
    return QString::fromLatin1(digits, static_cast<qsizetype>(result.ptr - digits));
}

} // namespace

void MasterModel::tick() {
    openPendingProject();
    if (unit_) {
        adoptRestoredState();
        adoptHostAutomation();
        signalReadout_.update(unit_->processedFrames(), unit_->inputPeak(), unit_->renderStatus());
        readUnitMeters();
        showAnalysisProgress();
    }
    dropLostPreviews();
    if (stemMode()) {
        pollStemPreview();
        return; // the meter fields and the master readout belong to stereo mode
    }
    pollStereoPreview();
    feedMasterReadout();
}

void MasterModel::adoptRestoredState() {
    auto stored = unit_->metadata();
    if (!stored || stored == lastMetadata_) return;
    // An invalid document changes nothing and stays unseen, so it is judged again next time.
    auto adopted = storedSession(*stored);
    if (!adopted) return;
    adoptHostSession(std::move(*adopted));
    lastMetadata_ = std::move(stored);
}

void MasterModel::adoptHostAutomation() {
    const std::uint64_t revision = unit_->parameterRevision();
    if (revision == lastParameterRevision_) return;
    lastParameterRevision_ = revision;
    models::Session readBack = unit_->readSession(session_);
    // Echoes of the model's own hand-over and gesture releases carry equal values.
    if (models::automationValues(readBack) == models::automationValues(session_)) return;
    adoptHostSession(std::move(readBack));
}

// Pending edits become their own step first; the host's session is then the new base of the
// history and of the next hand-over, and is not handed back to the unit.
void MasterModel::adoptHostSession(models::Session session) {
    commitHistory();
    history_.adopt([&] {
        setSession(std::move(session));
        publishedSession_ = session_;
    });
}

void MasterModel::readUnitMeters() {
    reduction_ = unit_->reduction();
    outputPeak_ = unit_->outputPeak();
    outputRMS_ = unit_->outputRMS();
    outputLUFS_ = unit_->outputLUFS();
}

void MasterModel::showAnalysisProgress() {
    if (!analyzing_) return;
    const double seconds = unit_->analysis().seconds;
    if (!(seconds > 0)) return;
    const QString text = QStringLiteral("Analyse läuft: ") + wholeNumber(seconds) +
                         QStringLiteral(" Sekunden – Song vollständig abspielen.");
    if (status_ != text) setStatus(text);
}

void MasterModel::feedMasterReadout() {
    if (unit_) {
        const auto dynamicEQ = unit_->dynamicEQ();
        const auto spectrum = unit_->spectrum();
        readout_.update(outputPeak_, reduction_, position_, duration_, outputRMS_, outputLUFS_,
                        unit_->truePeak(), unit_->correlation(),
                        std::vector<float>(dynamicEQ.begin(), dynamicEQ.end()),
                        std::vector<float>(spectrum.begin(), spectrum.end()));
        return;
    }
    if (preview_) {
        const auto dynamicEQ = preview_->dynamicEQ();
        std::optional<std::vector<float>> spectrum;
        if (preview_->isPlaying()) {
            const auto levels = preview_->spectrum();
            spectrum.emplace(levels.begin(), levels.end());
        }
        readout_.update(outputPeak_, reduction_, position_, duration_, outputRMS_, outputLUFS_,
                        preview_->truePeak(), preview_->correlation(),
                        std::vector<float>(dynamicEQ.begin(), dynamicEQ.end()),
                        std::move(spectrum));
        return;
    }
    // No true peak, correlation, dynamic bands or spectrum without a source that measures them.
    readout_.update(outputPeak_, reduction_, position_, duration_, outputRMS_, outputLUFS_);
}

} // namespace kovix::workflow
