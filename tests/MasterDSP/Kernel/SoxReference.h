#pragma once

// Runs a mono signal through sox effects, as an independent reference for the chain's filters.
// sox passes samples between effects as 32-bit integers, which bounds the agreement at
// roughly -180 dB of full scale.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace kovix::test {

inline std::vector<double> throughSox(const std::vector<double>& input, double sampleRate,
                                      const std::string& effects) {
    std::string folder = (std::filesystem::temp_directory_path() / "km-sox-XXXXXX").string();
    if (!mkdtemp(folder.data())) return {};
    const std::string in = folder + "/in.f64";
    const std::string out = folder + "/out.f64";
    {
        std::ofstream file(in, std::ios::binary);
        file.write(reinterpret_cast<const char*>(input.data()),
                   std::streamsize(input.size() * sizeof(double)));
    }
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.17g", sampleRate);
    const std::string command = std::string(KM_SOX_PATH) + " -t f64 -r " + rate + " -c 1 " + in +
                                " -t f64 " + out + " " + effects + " 2>/dev/null";
    std::vector<double> output;
    if (std::system(command.c_str()) == 0) {
        std::ifstream file(out, std::ios::binary | std::ios::ate);
        output.resize(size_t(file.tellg()) / sizeof(double));
        file.seekg(0);
        file.read(reinterpret_cast<char*>(output.data()),
                  std::streamsize(output.size() * sizeof(double)));
    }
    std::remove(in.c_str());
    std::remove(out.c_str());
    rmdir(folder.c_str());
    return output;
}

// "%.17g" of a value, so sox gets exactly the double the design used.
inline std::string exact(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

} // namespace kovix::test
