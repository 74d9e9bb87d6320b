// A picture side for the streamer's tests: it records what the streamer asks of the display and
// the decoder, waits for the vertical blank where the display would, and can be told to fail a
// decode.
#pragma once

#include <string>
#include <vector>

#include "StreamFixtures.h"
#include "xavstr/ee/XAVStrPictures.h"

namespace kvtest {

// Everything the table below is asked to do ends up in one shared log: inputs raise queued,
// decodes lower it, and the test reads the counts afterwards. The log lives as long as the program
// and nothing here resets it apart from queued, so counts, lists and failDecode carry over from
// one test to the next unless the test resets them.
struct PictureLog {
    int displays = 0, cls = 0, ends = 0, inits = 0, decoders = 0, vsyncs = 0;
    int frameSkip = 0;
    std::vector<int> displayedFrames; // the count passed with each display
    std::vector<int> inputSizes;
    int decodes = 0;
    int queued = 0;
    bool failDecode = false;
    int initWidth = 0, initHeight = 0;
    unsigned vramAddr = 0;
    std::vector<std::string> subtitleFiles;
};

// The static inside an inline function is one object for the whole program, so a test and the
// table see the same log whichever source file they are compiled in.
inline PictureLog& Log() {
    static PictureLog log;
    return log;
}

inline const XAVStrPictures& RecordingPictures() {
    // These two ints lend their addresses as non-null handles. No entry in the table reads through
    // them, and the display and decoder they stand for are never built.
    static int s_display, s_decoder;
    static const XAVStrPictures table = {
        .newDisplay = [](int) { return reinterpret_cast<GSDisp*>(&s_display); },
        .deleteDisplay = [](GSDisp*) {},
        .maxHeight = [](GSDisp*) { return 512; },
        .loadSubtitles = [](GSDisp*, const char* f) { Log().subtitleFiles.emplace_back(f); },
        .init =
            [](GSDisp*, const char*, sceIpuRGB32*, int w, int h) {
                ++Log().inits;
                Log().initWidth = w;
                Log().initHeight = h;
            },
        .end = [](GSDisp*) { ++Log().ends; },
        .cls = [](GSDisp*) { ++Log().cls; },
        .display =
            [](GSDisp*, bool, int frames) {
                ++Log().displays;
                Log().displayedFrames.push_back(frames);
                // Waiting here paces the caller as a real display would: at most one display per
                // vertical blank.
                WaitVBlank();
            },
        .vsync =
            [](GSDisp*) {
                ++Log().vsyncs;
                WaitVBlank();
            },
        .set_vram_addr = [](GSDisp*, unsigned a) { Log().vramAddr = a; },
        .frameSkip = [](GSDisp*, int n) { Log().frameSkip += n; },
        .updateSubtitles = [](GSDisp*, CGSWrapper*) {},
        .newDecoder =
            [](int, int) {
                ++Log().decoders;
                // A new decoder starts empty; pictures left undecoded in the last one must not
                // count as queued in this one.
                Log().queued = 0;
                return reinterpret_cast<IPUDecoder*>(&s_decoder);
            },
        .deleteDecoder = [](IPUDecoder*) {},
        .input =
            [](IPUDecoder*, char*, int size, int frames) {
                Log().inputSizes.push_back(size);
                Log().queued += frames;
                return true;
            },
        .queued_frames = [](IPUDecoder*) { return Log().queued; },
        .decode =
            [](IPUDecoder*, GSDisp*, sceIpuRGB32*) {
                // A refused decode takes nothing from the queue, which therefore never falls below
                // zero through decoding. After an input of 2 frames two decodes succeed and the
                // third returns false.
                if (Log().failDecode || Log().queued <= 0) return false;
                --Log().queued;
                ++Log().decodes;
                return true;
            },
    };
    return table;
}

} // namespace kvtest
