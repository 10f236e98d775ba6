// The one-hour take at 100 Hz both take benchmarks read, and the plain line
// parsers a program would write for its text form: strtof and sscanf over
// fgets. Shared by the in-process rows and the fresh-process ones.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "verimast/cgi_take.h"
#include "wire_encoder.h"

namespace bench {

constexpr std::size_t kTakeRecords = 360000;

// pCount records of a crane moving smoothly, packet numbers from 1.
inline std::vector<NVerimast::CgiRecord> TakeRecords(std::size_t pCount) {
    std::vector<NVerimast::CgiRecord> records(pCount);
    for (std::size_t n = 0; n < pCount; ++n) {
        VerimastWire::WireFields f;
        double t = double(n) / 100.0;
        f.packetNumber = uint32_t(n + 1);
        f.frameWord = VerimastWire::TimeCodeWord(unsigned(t / 3600), unsigned(t / 60) % 60, unsigned(t) % 60,
                                                 unsigned(n / 4) % 25);
        f.x = float(2 + 3 * std::cos(0.1 * t)), f.y = float(3 * std::sin(0.1 * t)), f.z = float(1.5 + std::sin(t));
        f.pan = float(40 * std::sin(0.1 * t)), f.tilt = float(-5 + 10 * std::sin(0.13 * t)), f.roll = 0.5f;
        f.zoom = float(-(24 + 23 * (1 - std::cos(0.05 * t)))), f.focus = float(-1 / (2 + std::sin(0.07 * t)));
        f.iris = -2.8f, f.track = float(t * 0.01);
        VerimastWire::EncodeWirePacket(f, records[n].data());
        std::fill(records[n].begin(), records[n].begin() + 4, 0);
    }
    return records;
}

// The thirteen numbers of a text line, as a plain parser keeps them.
struct Sample {
    float frame, values[9], track;
    int word;
    char type;
};

// A line at a time by fgets, each number by strtof / strtol.
inline bool StrtofLine(const char* p, Sample& s) {
    char* end;
    s.type = *p++;
    s.frame = std::strtof(p, &end);
    for (float& v : s.values) {
        if (*end != ',') return false;
        v = std::strtof(end + 1, &end);
    }
    if (*end != ',') return false;
    s.word = int(std::strtol(end + 1, &end, 10));
    if (*end != ',') return false;
    s.track = std::strtof(end + 1, &end);
    return end != p;
}

inline bool SscanfLine(const char* p, Sample& s) {
    float* v = s.values;
    return std::sscanf(p, "%c%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%d,%f", &s.type, &s.frame, &v[0], &v[1], &v[2], &v[3], &v[4],
                       &v[5], &v[6], &v[7], &v[8], &s.word, &s.track) == 13;
}

// Every line of the file at pPath that Parse reads, appended to pSamples.
template <bool (*Parse)(const char*, Sample&)>
bool ParseLines(const char* pPath, std::vector<Sample>& pSamples) {
    FILE* f = std::fopen(pPath, "rb");
    if (!f) return false;
    char line[NVerimast::kCgiMaxLine + 2];
    Sample s;
    while (std::fgets(line, sizeof line, f))
        if (Parse(line, s)) pSamples.push_back(s);
    std::fclose(f);
    return true;
}

}  // namespace bench
