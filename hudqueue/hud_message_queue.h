// The process-wide queue of short event texts the device posts for the
// viewer overlay: first in, first out, unbounded, every text an owned copy.
// One mutex per operation: the host may evaluate and draw on different threads.
#pragma once

#include <deque>
#include <mutex>
#include <string>

class HudMessageQueue {
public:
    static HudMessageQueue& Instance();

    void Post(const char* text);
    bool IsEmpty() const;
    // A copy of the front text ("" when empty).
    std::string Oldest() const;
    void RemoveOldest();
    // Oldest and RemoveOldest under one lock; false when empty.
    bool TakeOldest(std::string& text);
    size_t Size() const;
    void Clear();

private:
    mutable std::mutex m_mutex;
    std::deque<std::string> m_texts;
};

// Appends a copy of text (null-terminated) at the back of the queue.
void PostHudMessage(const char* text);
