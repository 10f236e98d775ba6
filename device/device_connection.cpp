// Bringing the crane link up and down: "Active" and "Live", the port list,
// the link options and the reconnect job.
#include <cstring>
#include <string>

#include "hud_message_queue.h"
#include "verimast/address.h"
#include "verimast_solver.h"

using namespace ORSDK2015;
using namespace NVerimast;

void VerimastSolver::QueueReconnect() {
    FBSystem::TheOne().OnUIIdle.Add(this, static_cast<FBCallback>(&VerimastSolver::ReconnectJob));
}

void VerimastSolver::ReconnectJob(HISender, HKEvent) {
    FBSystem::TheOne().OnUIIdle.Remove(this, static_cast<FBCallback>(&VerimastSolver::ReconnectJob));
    if (AutoConnect.GetData() || Active.GetData()) {
        EnsureCamera();
        CheckCamera();
        Active = false;
        Active = true;
    }
}

void VerimastSolver::OnActiveChanged() {
    if (Active.GetData()) {
        EnsureCamera();
        CheckCamera();
        m_state.rateCheckArmed = true;
        m_link.ClearLastError();
        m_link.SetHardwareRate(float(CameraFrameRate.GetData()));
        StartCommunicationLogs();
        m_link.Init(LogCommunicateEnable.GetData(), LogPacketsEnable.GetData(), true);
        RefreshPortList();
        m_state.cableQuestionAsked = false;
        m_state.haveSample = false;
        m_state.silenceNoticed = false;
        m_state.streamTimeCodeRate = NVerimast::CTimeCodeRate();
        m_state.offForLostLink = false;
        m_delay.Clear();
        m_liveTimes.Clear();
        if (m_state.streamCamera && m_link.GetLastError() != 0) return;
        Live = true;
        if (Active.GetData() && !Live.GetData() && !FBMergeTransactionIsOn()) QueueReconnect();
    } else {
        // Off means both switches off: a later activation must go live afresh.
        if (Live.GetData()) Live = false;
        m_link.StopDataStream();
        m_link.Close();
        StopCommunicationLogs();
    }
}

void VerimastSolver::OnLiveChanged() {
    if (!Live.GetData()) {
        m_link.StopDataStream();
        return;
    }
    if (m_rig->loaded) m_rig->ResetPose();
    m_state.sampleCounter = 0;
    m_state.timeCodeRate = 0.0;
    m_state.rateCheckArmed = true;
    // A fresh window: the old one would divide a difference across the reset.
    m_state.rateWindowStart = 0.0;
    m_state.rateWindowCount = 0;
    m_state.cableCheckDeadline = 0.0;

    SOptions options = BuildLinkOptions();
    m_link.Open(options);
    m_link.StartDataStream();
    // A new stream: the link counts its lost packets from 0.
    m_state.lostPackets = 0;
    m_state.lostBase = 0;
    // Error 2 (serial) and error 3 (UDP socket) both mean nothing will arrive.
    int error = m_link.GetLastError();
    if (m_state.streamCamera && (error == 2 || error == 3)) {
        m_link.Close();
        m_link.StopDataStream();
        const std::string port = SelectedPortName();
        if (port.empty()) {
            // "on port " and nothing after it would leave the user guessing.
            PostHudMessage("FAILED to connect: no serial port is chosen");
            FBTrace(
                "[ERROR: Verimast Device] - %s: not connected, no serial port is chosen (\"Avaliable Ports\" "
                "lists none: connect the crane and press \"Refresh\", or turn \"Use UDP Communication\" on)\n",
                Name.GetData().c_str());
        } else {
            PostHudMessage(("FAILED to connect on port " + port).c_str());
        }
        Live = false;
        SwitchOffForLostLink();
        return;
    }
    Recording = true;
    PostHudMessage(("Connected on port " + SelectedPortName()).c_str());
}

std::string VerimastSolver::SelectedPortName() {
    if (UseUDPCommunication.GetData()) return "UDP " + std::to_string(NetworkPort.GetData());
    FBStringList* items = AvaliablePorts.GetEnumStringList();
    int current = AvaliablePorts.GetData();
    if (!items || !m_listedPorts || current < 0 || current >= items->GetCount()) return "";
    return items->GetAt(current);
}

SOptions VerimastSolver::BuildLinkOptions() {
    SOptions o;
    SetDefaultOptions(o);
    o.rate = float(CameraFrameRate.GetData());
    o.useUdp = UseUDPCommunication.GetData();
    o.bindAnyAddress = NetworkBindAnyAddress.GetData();
    o.broadcast = NetworkBroadcast.GetData();
    uint32_t address = 0;
    const std::string text = NetworkAddress.GetData().str();
    if (!ParseIPv4Address(text.c_str(), address)) {
        ParseIPv4Address("127.0.0.1", address);
        FBTrace(
            "Verimast: \"Network Address\" \"%.65s\" is not an IPv4 address (write it as 192.168.1.20); "
            "using 127.0.0.1\n",
            text.c_str());
    }
    o.address = address;
    o.port = NetworkPort.GetData();
    o.serialPort = 1;
    FBStringList* items = AvaliablePorts.GetEnumStringList();
    int current = AvaliablePorts.GetData();
    if (items && m_listedPorts && current >= 0 && current < items->GetCount())
        o.serialPort = int(items->GetReferenceAt(current));
    return o;
}

void VerimastSolver::ReinitLink() {
    if (AutoConnect.GetData()) {
        Active = false;
        Active = true;
        return;
    }
    m_link.ClearLastError();
    m_link.Init(LogCommunicateEnable.GetData(), LogPacketsEnable.GetData(), true);
    RefreshPortList();
}

void VerimastSolver::RefreshPortList() {
    FBStringList* items = AvaliablePorts.GetEnumStringList(true);
    int current = AvaliablePorts.GetData();
    bool remembered = false;
    std::intptr_t port = 0;
    if (items->GetCount() > 0 && current >= 0 && current < items->GetCount() && m_listedPorts) {
        remembered = true;
        port = items->GetReferenceAt(current);
    }
    SAvaliablePortList list = m_link.GetAvaliablePortList();
    items->Clear();
    m_listedPorts = list.GetCount() > 0;
    if (!m_listedPorts) {
        items->SetString("No ports avaliable", "~");
    } else {
        for (int i = 0; i < list.GetCount(); ++i) items->Add(list.GetPortName(i), list.GetPort(i));
        if (remembered) {
            int found = items->FindReference(port);
            // Quietly: choosing the same port again must not reconnect.
            if (found >= 0) AvaliablePorts.SetPropertyValue(EPortsEnum(found));
        }
    }
    AvaliablePorts.NotifyEnumStringListChanged();
}

// A take must not vanish with the line that fed it: the packets recorded so
// far are saved as the take once record mode is off. A user who switches
// "Active" off keeps the take unsaved, as ever.
void VerimastSolver::SwitchOffForLostLink() {
    m_state.offForLostLink = true;
    if (m_state.recordingActive) {
        // Switched off, the device sees no more of the transport: the take ends here.
        EndTake();
        PostHudMessage("Link lost during a take: the packets recorded so far are saved as the take");
    }
    Active = false;
}

// ---- Streaming statistics ------------------------------------------------------

void VerimastSolver::ResetShownStatistics() {
    m_state.statusCopy = m_link.GetDataReceptionStatus();
    m_state.statsBase = m_state.statusCopy;
    m_state.lostPackets = m_link.GetPacketSequenceStatus().lost;
    m_state.lostBase = m_state.lostPackets;
}

uint32_t VerimastSolver::ShownCount(uint32_t current, uint32_t base) {
    // The link's counters run from 0 to 444444 and wrap: count across the wrap.
    constexpr uint32_t kCounterValues = 444445;
    return current >= base ? current - base : current + (kCounterValues - base);
}
