#include <gtest/gtest.h>

#include <string>

#include "Transport.h"

using kovix::dsp::Transport;

namespace {

// Applies transport calls written as letters: P play, A pause, S stop, E the render side
// reaching the end of the source.
void apply(Transport& transport, const std::string& calls) {
    for (char call : calls) {
        switch (call) {
            case 'P':
                transport.play();
                break;
            case 'A':
                transport.pause();
                break;
            case 'S':
                transport.stop();
                break;
            case 'E':
                transport.markEnded(transport.read());
                break;
            default:
                FAIL() << "unknown call " << call;
        }
    }
}

struct Transition {
    const char* calls;
    int32_t state;
    uint64_t generation; // restarts from the beginning so far
};

} // namespace

TEST(TransportWord, Transitions) {
    const Transition table[] = {
        {"", KMStopped, 0},    {"P", KMPlaying, 0},
        {"PA", KMPaused, 0},   {"PAP", KMPlaying, 0}, // resume at the cursor: no restart
        {"PS", KMStopped, 1},  {"PAS", KMStopped, 1},
        {"SP", KMPlaying, 1}, // start after a stop: the stop already restarted
        {"S", KMStopped, 1},  // stop while stopped still restarts
        {"SS", KMStopped, 2},  {"A", KMStopped, 0}, // pause while stopped does nothing
        {"PAA", KMPaused, 0},                       // pause while paused does nothing
        {"PE", KMEnded, 0},    {"PEA", KMEnded, 0}, // pause while ended does nothing
        {"PEP", KMPlaying, 1}, // play after the end restarts from the beginning
        {"PEPE", KMEnded, 1},  {"PEPEP", KMPlaying, 2},
        {"PES", KMStopped, 1}, {"PP", KMPlaying, 0},
    };
    for (const Transition& transition : table) {
        Transport transport;
        apply(transport, transition.calls);
        EXPECT_EQ(transport.state(), transition.state) << transition.calls;
        EXPECT_EQ(Transport::generationOf(transport.read()), transition.generation)
            << transition.calls;
    }
}

TEST(TransportWord, EndLosesAgainstAnyCallSinceTheRead) {
    for (const char* call : {"A", "S", "SP", "PA"}) {
        Transport transport;
        transport.play();
        const Transport::Word seen = transport.read();
        apply(transport, call);
        transport.markEnded(seen);
        EXPECT_NE(transport.state(), KMEnded) << call;
    }
}

TEST(TransportWord, PositionIsPublishedOnlyForTheWordRendered) {
    Transport transport;
    transport.play();
    Transport::Word seen = transport.read();
    transport.publishPosition(seen, 500);
    EXPECT_EQ(transport.position(), 500u);

    // A stop after the render read the word: its 0 stands.
    seen = transport.read();
    transport.stop();
    EXPECT_EQ(transport.position(), 0u);
    transport.publishPosition(seen, 700);
    EXPECT_EQ(transport.position(), 0u);

    // A pause meanwhile also keeps the block's position from being published.
    transport.play();
    seen = transport.read();
    transport.publishPosition(seen, 100);
    seen = transport.read();
    transport.pause();
    transport.publishPosition(seen, 356);
    EXPECT_EQ(transport.position(), 100u);
}

TEST(TransportWord, RestartIsNoticedOncePerGeneration) {
    Transport transport;
    EXPECT_FALSE(transport.noticeRestart(transport.read()));
    transport.play();
    EXPECT_FALSE(transport.noticeRestart(transport.read()));
    transport.stop();
    EXPECT_TRUE(transport.noticeRestart(transport.read()));
    EXPECT_FALSE(transport.noticeRestart(transport.read()));
    transport.stop();
    transport.stop();
    EXPECT_TRUE(transport.noticeRestart(transport.read()));
    EXPECT_FALSE(transport.noticeRestart(transport.read()));
}
