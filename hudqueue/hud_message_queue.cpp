#include "hud_message_queue.h"

#include <fbsdk/fbsdk.h>

namespace {

// Created empty at library load, freed with what is left at unload.
HudMessageQueue g_hudMessages;

}  // namespace

HudMessageQueue& HudMessageQueue::Instance() { return g_hudMessages; }

void HudMessageQueue::Post(const char* text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_texts.emplace_back(text ? text : "");
}

bool HudMessageQueue::IsEmpty() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_texts.empty();
}

std::string HudMessageQueue::Oldest() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_texts.empty() ? std::string() : m_texts.front();
}

void HudMessageQueue::RemoveOldest() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_texts.empty()) m_texts.pop_front();
}

bool HudMessageQueue::TakeOldest(std::string& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_texts.empty()) return false;
    text = std::move(m_texts.front());
    m_texts.pop_front();
    return true;
}

size_t HudMessageQueue::Size() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_texts.size();
}

void HudMessageQueue::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_texts.clear();
}

void PostHudMessage(const char* text) {
    HudMessageQueue::Instance().Post(text);
    // Also on the trace: a host without a viewer still shows the operator's events.
    ORSDK2015::FBTrace("[HUD] %s\n", text ? text : "");
}
