#include "device_logging.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>

#include "verimast/cgi_take.h"
#include "verimast_solver.h"

using namespace ORSDK2015;

extern char** environ;

namespace {

// The link's log callback is one per process, so the file it also writes to is too.
std::mutex g_commLogMutex;
FILE* g_commLog = nullptr;

// Folder of Storage Path + prefix + the time of day as a time string + ".txt",
// with the characters a file name cannot hold replaced.
std::string LogFileName(const std::string& folder, const char* prefix) {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    FBTime now;
    now.SetSecondDouble(local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec);
    std::string stamp = now.GetTimeString(kFBTimeModeDefault, 0).str();
    for (char& c : stamp)
        if (c == ':' || c == '/' || c == '\\' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' ||
            c == '|' || c == ' ')
            c = '-';
    std::string base = folder;
    if (!base.empty() && base.back() != '/' && base.back() != '\\') base += '/';
    return base + prefix + stamp + ".txt";
}

FILE* OpenLog(const std::string& path) {
    // Append: a second log in the same second must not erase the first.
    FILE* f = std::fopen(path.c_str(), "a");
    if (!f) FBTrace("Verimast: cannot open log file \"%s\" — check \"Storage Path\"\n", path.c_str());
    return f;
}

}  // namespace

void LinkLogLine(const char* text, int /*level*/) {
    FBTrace("%s\n", text);
    std::lock_guard<std::mutex> lock(g_commLogMutex);
    if (g_commLog) {
        std::fprintf(g_commLog, "%s\n", text);
        std::fflush(g_commLog);
    }
}

void RevealFolderOf(const char* fileName) {
    std::string name = fileName ? fileName : "";
    if (name.empty()) return;
    size_t cut = name.find_last_of("/\\");
    std::string folder = cut == std::string::npos ? name : name.substr(0, cut);
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((display && *display) || (wayland && *wayland)) {
        char opener[] = "xdg-open";
        char* argv[] = {opener, folder.data(), nullptr};
        pid_t pid = 0;
        if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) == 0) return;
    }
    FBTrace("Verimast: log folder %s\n", folder.c_str());
}

void VerimastSolver::StartCommunicationLogs() {
    StopCommunicationLogs();
    const std::string folder = StoragePath.GetData().str();
    if (LogCommunicateEnable.GetData()) {
        std::string path = LogFileName(folder, "logComm_");
        if (FILE* f = OpenLog(path)) {
            std::lock_guard<std::mutex> lock(g_commLogMutex);
            g_commLog = f;
            LogCommunicateFilename.SetPropertyValue(path.c_str());
        }
    }
    if (LogPacketsEnable.GetData()) {
        std::string path = LogFileName(folder, "logPackets_");
        if ((m_packetLog = OpenLog(path))) {
            LogPacketsFilename.SetPropertyValue(path.c_str());
            // A take's packets stay in the link until the take is saved; the log starts after them.
            if (m_state.takeHeld) {
                m_state.packetsLogged = m_link.GetNumberOfRecordedPackets();
            } else {
                m_link.StartDataRecording();
                m_state.packetsLogged = 0;
            }
        }
    }
}

void VerimastSolver::StopCommunicationLogs() {
    {
        std::lock_guard<std::mutex> lock(g_commLogMutex);
        if (g_commLog) std::fclose(g_commLog);
        g_commLog = nullptr;
    }
    if (m_packetLog) {
        LogPackets();
        std::fclose(m_packetLog);
        m_packetLog = nullptr;
        if (!m_state.recordingActive) m_link.StopDataRecording();
    }
}

// Every packet the link received, as a line of the CGI take text form, so a
// packet log imports as a take. The link's recording holds them between
// fetches; it is emptied again after each batch, except while it holds a take.
void VerimastSolver::LogPackets() {
    if (!m_packetLog) return;
    int count = m_link.GetNumberOfRecordedPackets();
    char line[NVerimast::kCgiMaxLine + 2];
    for (int i = m_state.packetsLogged; i < count; ++i) {
        size_t n = NVerimast::FormatCgiTextLine(static_cast<const uint8_t*>(m_link.GetRawPacketData(i)), line);
        line[n] = '\n';
        std::fwrite(line, 1, n + 1, m_packetLog);
    }
    if (count > m_state.packetsLogged) std::fflush(m_packetLog);
    m_state.packetsLogged = count;
    if (count > 0 && !m_state.takeHeld) {
        m_link.StartDataRecording();
        m_state.packetsLogged = 0;
    }
}
