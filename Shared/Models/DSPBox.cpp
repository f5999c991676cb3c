/*
 * Wraps KMCreate and KMDestroy around one kernel handle, throwing a MasterError for a null kernel
 * so no box exists without one, and pushes chain settings into the kernel by index.
 */
#include "DSPBox.h"

#include "MasterError.h"

namespace kovix::models {

namespace {
KMKernel* createKernel(double sampleRate) {
    KMKernel* kernel = KMCreate(sampleRate);
    if (kernel == nullptr) throw MasterError(MasterError::Kind::allocation);
    return kernel;
}
} // namespace

DSPBox::DSPBox(double sampleRate) : handle_(createKernel(sampleRate)), sampleRate_(sampleRate) {}

DSPBox::~DSPBox() {
    KMDestroy(handle_);
}

void DSPBox::apply(const Settings& settings) noexcept {
    const auto values = settings.values();
    // Value i goes to address i. KMSnapParameters runs after all of them, so the jump lands on the
    // complete new set.
    for (std::uint32_t i = 0; i < values.size(); ++i) KMSet(handle_, i, values[i]);
    KMSnapParameters(handle_);
}

} // namespace kovix::models
