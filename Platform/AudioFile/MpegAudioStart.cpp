#include "LibraryReaders.h"

#include <unistd.h>

#include <cstdint>

namespace kovix::platform {

namespace {

// A frame header: 11 sync bits, then no reserved version, layer, bitrate or rate. ADTS AAC
// shares the sync but has layer 0.
bool isMpegAudioHeader(const unsigned char* h) {
    const int version = (h[1] >> 3) & 3;
    const int layer = (h[1] >> 1) & 3;
    const int bitrate = h[2] >> 4;
    const int rate = (h[2] >> 2) & 3;
    return h[0] == 0xFF && (h[1] & 0xE0) == 0xE0 && version != 1 && layer != 0 &&
           bitrate != 15 && rate != 3;
}

} // namespace

bool startsWithMpegAudio(int fd) {
    std::int64_t offset = 0;
    unsigned char header[10];
    // ID3v2 tags in front: "ID3", version, flags, then the size in four 7-bit bytes; a footer
    // (flag 0x10) adds ten bytes.
    for (int tags = 0; tags < 8; ++tags) {
        if (pread(fd, header, sizeof header, offset) != ssize_t(sizeof header)) return false;
        if (header[0] != 'I' || header[1] != 'D' || header[2] != '3')
            return isMpegAudioHeader(header);
        const std::int64_t size = (std::int64_t(header[6] & 0x7F) << 21) |
                                  ((header[7] & 0x7F) << 14) | ((header[8] & 0x7F) << 7) |
                                  (header[9] & 0x7F);
        offset += 10 + size + ((header[5] & 0x10) != 0 ? 10 : 0);
    }
    return false;
}

} // namespace kovix::platform
