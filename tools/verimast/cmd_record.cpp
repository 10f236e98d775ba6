/*
 * Records incoming packets into a take file until a signal, a time limit or a packet count ends
 * the loop. The path is checked first, then the link is opened and recording starts on it; each
 * pass fetches, tests the limits, reopens a dropped link and sleeps briefly. The take is written
 * only after the loop. If that save fails, a second one goes to a rescue path, and the exit status
 * is still a failure.
 */
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "commands.h"
#include "link_open.h"
#include "options.h"
#include "run_control.h"

using namespace NVerimast;

namespace {

constexpr double kFetchPeriod = 0.005;

// Where a take goes when its own path cannot be written: recorded packets
// are never thrown away.
std::string RescuePath() {
    // The error_code overload reports a missing temporary folder through ec instead of throwing,
    // and the current folder then takes its place. The time in seconds keeps takes rescued at
    // different times apart.
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    if (ec) folder = ".";
    char name[64];
    std::snprintf(name, sizeof name, "verimast-rescued-%ld.cgi", long(std::time(nullptr)));
    return (folder / name).string();
}

struct RecordOptions {
    LinkChoice choice;
    std::string path;
    double seconds = 0;
    long wanted = 0;
    bool quiet = false, force = false;
};

int RunRecord(RecordOptions& o) {
    LinkChoice& choice = o.choice;
    const char* path = o.path.c_str();
    const double seconds = o.seconds;
    const long wanted = o.wanted;
    const bool quiet = o.quiet, force = o.force;
    // Found out now, not after a whole take was recorded.
    std::error_code ec;
    // Made absolute first because a bare name such as take.cgi has an empty parent; this way its
    // parent is the current folder.
    std::filesystem::path folder = std::filesystem::absolute(path, ec).parent_path();
    if (!std::filesystem::is_directory(folder, ec))
        return Fail("record", "the folder '%s' does not exist — create it or give another path",
                    folder.string().c_str());
    if (std::filesystem::is_directory(path, ec))
        return Fail("record", "'%s' is a folder — give a file name for the take, e.g. %s/take.cgi", path, path);
    if (!force && std::filesystem::is_regular_file(path, ec))
        return Fail("record", "'%s' exists — give another name, or --force to replace it", path);

    CVerimast_Hardware link;
    if (!OpenLink(link, choice, "record")) return kExitFailure;
    InstallStopSignals();
    link.StartDataRecording();
    std::fprintf(stderr, "recording from %s into %s — Ctrl-C to stop\n", LinkName(choice).c_str(), path);
    const bool live = !quiet && IsTerminal(stderr);
    // The clock for --seconds starts once the link is open, whether or not a packet has arrived.
    const double start = NowSeconds();
    double nextShow = start;
    SVerimast_Packet sample;
    while (!StopRequested()) {
        uint64_t count = 0;
        link.FetchDataPacket(sample, 0, count, false);
        // Read after the fetch, which can add several packets: with --count 100, a step from 98 to
        // 103 ends the loop with 103 recorded.
        int recorded = link.GetNumberOfRecordedPackets();
        double now = NowSeconds();
        if (wanted && recorded >= wanted) break;
        if (seconds > 0 && now - start >= seconds) break;
        if (live && now >= nextShow) {
            std::fprintf(stderr, "\rrecorded %d packets in %.1f s", recorded, now - start);
            std::fflush(stderr);
            nextShow = now + 0.25;
        }
        KeepLinkOpen(link, choice);
        SleepSeconds(kFetchPeriod);
    }
    link.StopDataRecording();
    link.StopDataStream();
    if (live) std::fputc('\n', stderr);

    // Read again after the stop, so the messages use the final number: 250 packets give 250 * 64 =
    // 16000 bytes.
    const int recorded = link.GetNumberOfRecordedPackets();
    if (recorded == 0)
        return Fail("record",
                    "no packets arrived on %s — nothing saved; is the crane (or 'verimast send') sending to it?",
                    LinkName(choice).c_str());
    if (link.SaveRecordedData(path)) {
        const SPacketSequenceStatus seq = link.GetPacketSequenceStatus();
        std::printf(
            "saved %d packets (%ld bytes) to %s; by the sender's numbers %llu lost, %llu duplicated, "
            "%llu out of order\n",
            recorded, long(recorded) * 64, path, (unsigned long long)seq.lost, (unsigned long long)seq.duplicated,
            (unsigned long long)seq.outOfOrder);
        return 0;
    }
    // Copied before the second save, because LastLinkProblem returns a reference to text that a
    // further logged error would overwrite.
    std::string why = LastLinkProblem();
    std::string rescue = RescuePath();
    if (link.SaveRecordedData(rescue.c_str())) {
        Fail("record", "cannot save to '%s' (%s) — the %d packets are saved in %s instead", path, why.c_str(), recorded,
             rescue.c_str());
    } else {
        Fail("record", "cannot save to '%s' (%s), nor to %s — check the disk has room and the folder is writable", path,
             why.c_str(), rescue.c_str());
    }
    return kExitFailure;
}

}  // namespace

void AddRecord(CLI::App& tool) {
    // The parser writes into these options after this function has returned; the callback's copy
    // of the shared pointer keeps them alive until then.
    auto o = std::make_shared<RecordOptions>();
    CLI::App* app = AddCommand(tool, "record", "record what arrives into a binary CGI take file",
                               "FILE.cgi [--udp [HOST:]PORT | --com N] [options]",
                               "  Records every packet that arrives into a binary CGI take, the way the device\n"
                               "  records a take, with a live count. Stops on Ctrl-C, --seconds or --count, and\n"
                               "  saves what was recorded in every case.\n",
                               "exit status: 0 saved, 1 nothing arrived, FILE.cgi exists, or the take could not be\n"
                               "saved, 2 bad usage",
                               [o] { return RunRecord(*o); });
    app->add_option("FILE.cgi", o->path, "where the take is saved")->required();
    AddLinkOptions(app, o->choice);
    AddNumber(app, "--seconds", o->seconds, 0.01, 1e9, "stop after S seconds", "S");
    AddWhole(app, "--count", o->wanted, 1, 2147483647,
             "stop once N packets are recorded (a fetch may bring a few more)");
    app->add_flag("--quiet", o->quiet, "no live count");
    app->add_flag("--force", o->force, "replace FILE.cgi when it exists (refused otherwise)");
}
