// Compressor times of one chain.
#pragma once

namespace kovix::models {

struct DynamicsSettings {
    double attack = 10;   // ms
    double release = 100; // ms

    // Both finite, attack 0.1..200 ms, release 10..2000 ms (NaN fails every comparison).
    bool valid() const noexcept {
        return attack >= 0.1 && attack <= 200 && release >= 10 && release <= 2000;
    }

    bool operator==(const DynamicsSettings&) const = default;
};

} // namespace kovix::models
