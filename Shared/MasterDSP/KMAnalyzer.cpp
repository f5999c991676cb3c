// The stand-alone analyser behind the KMAnalyzer functions.

#include <new>

#include "Analyzer.h"
#include "Handles.h"

using kovix::dsp::Analyzer;
using kovix::dsp::analyzerOf;
using kovix::dsp::handleOf;
using kovix::dsp::isProcessingRate;

extern "C" {

KMAnalyzer* KMAnalyzerCreate(double sampleRate) {
    // A rate that fails isProcessingRate returns null before anything is allocated.
    if (!isProcessingRate(sampleRate)) return nullptr;
    try {
        return handleOf(new Analyzer(sampleRate));
    } catch (const std::bad_alloc&) {
        // Only bad_alloc becomes null; any other exception from the constructor is not caught
        // here.
        return nullptr;
    }
}

void KMAnalyzerDestroy(KMAnalyzer* analyzer) {
    // Deleting null does nothing, so destroying a null handle is allowed.
    delete analyzerOf(analyzer);
}

void KMAnalyzerProcess(KMAnalyzer* analyzer, const float* left, const float* right,
                       uint32_t frames) {
    // There is no null check; the handle must be a live analyser.
    analyzerOf(analyzer)->process(left, right, frames);
}

KMAnalysis KMAnalyzerResult(KMAnalyzer* analyzer) {
    return analyzerOf(analyzer)->result();
}

} // extern "C"
