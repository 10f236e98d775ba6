#include "device_logging.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "hud_message_queue.h"
#include "verimast/cgi_take.h"
#include "verimast/file_names.h"
#include "verimast_solver.h"

using namespace ORSDK2015;

namespace {

// Folder of Storage Path + prefix + the time of day as a time string + ".txt",
// with the characters a file name cannot hold replaced.
std::string LogFileName(const std::string& folder, const char* prefix) {
    std::time_t t = std::time(nullptr);
    std::tm local{};
#if defined(_WIN32)
    localtime_s(&local, &t);
#else
    localtime_r(&t, &local);
#endif
    FBTime now;
    now.SetSecondDouble(local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec);
    std::string stamp = now.GetTimeString(kFBTimeModeDefault, 0).str();
    for (char& c : stamp)
        if (c == ':' || c == '/' || c == '\\' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|' ||
            c == ' ')
            c = '-';
    std::string base = folder;
    if (!base.empty() && base.back() != '/' && base.back() != '\\') base += '/';
    return base + prefix + stamp + ".txt";
}

// Opens a log for appending (a second log in the same second must not erase
// the first) and shows its name; a failure empties the name, so no stale file
// is offered, and says why.
FILE* OpenLog(const std::string& folder, const char* prefix, FBPropertyString& filename) {
    std::string path = LogFileName(folder, prefix);
    FILE* f = NVerimast::OpenFile(path, "a");
    if (f) {
        filename.SetPropertyValue(path.c_str());
        return f;
    }
    const int error = errno;
    filename.SetPropertyValue("");
    FBTrace("Verimast: cannot open log file \"%s\": %s — check \"Storage Path\"\n", path.c_str(), std::strerror(error));
    PostHudMessage((std::string("Log file not opened: ") + std::strerror(error)).c_str());
    return nullptr;
}

// This device's link lines, into this device's file.
void WriteCommLine(void* file, const char* text, int /*level*/) {
    std::fprintf(static_cast<FILE*>(file), "%s\n", text);
    std::fflush(static_cast<FILE*>(file));
}

}  // namespace

void LinkLogLine(const char* text, int /*level*/) { FBTrace("%s\n", text); }

void VerimastSolver::StartCommunicationLogs() {
    StopCommunicationLogs();
    const std::string folder = StoragePath.GetData().str();
    if (LogCommunicateEnable.GetData() && (m_commLog = OpenLog(folder, "logComm_", LogCommunicateFilename)))
        m_link.SetLinkLogSink(WriteCommLine, m_commLog);
    if (LogPacketsEnable.GetData() && (m_packetLog = OpenLog(folder, "logPackets_", LogPacketsFilename))) {
        // A take's packets stay in the link until the take is saved; the log starts after them.
        if (m_state.takeHeld) {
            m_state.packetsLogged = m_link.GetNumberOfRecordedPackets();
        } else {
            m_link.StartDataRecording();
            m_state.packetsLogged = 0;
        }
    }
}

void VerimastSolver::StopCommunicationLogs() {
    if (m_commLog) {
        m_link.SetLinkLogSink(nullptr, nullptr);
        std::fclose(m_commLog);
        m_commLog = nullptr;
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
