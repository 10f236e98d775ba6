// The link's log operation: formats into 128 characters and hands the line to
// the process-wide callback and to the sink of the link whose operation is
// running. With neither installed nothing is formatted.
#pragma once

#include <atomic>

#include "verimast/datalink.h"

namespace NVerimast {

extern std::atomic<LogCallback> g_logCallback;

struct SLinkLogSink {
    LinkLogSink sink = nullptr;
    void* context = nullptr;
};

// The sink of the link operation running on this thread. Transports and free
// functions log without knowing their owner; the facade names it for the
// length of each operation (LinkLogScope).
SLinkLogSink& CurrentLinkLogSink();

class LinkLogScope {
public:
    explicit LinkLogScope(const SLinkLogSink& sink) : m_previous(CurrentLinkLogSink()) { CurrentLinkLogSink() = sink; }
    ~LinkLogScope() { CurrentLinkLogSink() = m_previous; }
    LinkLogScope(const LinkLogScope&) = delete;
    LinkLogScope& operator=(const LinkLogScope&) = delete;

private:
    SLinkLogSink m_previous;
};

void LogFormatted(LogCallback callback, const SLinkLogSink& sink, int level, const char* format, ...)
#if defined(__MINGW32__)
    // Formatted by MinGW's C99 printf (libstdc++ asks for it), where "%zu" is right.
    __attribute__((format(gnu_printf, 4, 5)))
#elif defined(__GNUC__)
    __attribute__((format(printf, 4, 5)))
#endif
    ;

// Who hears the lines of a run of work, looked up once for all of it: framing
// may log a line a byte, and the thread's sink is a lookup away.
struct SLogListeners {
    LogCallback callback = nullptr;
    SLinkLogSink sink;
    bool Any() const { return callback || sink.sink; }
};

inline SLogListeners CurrentLogListeners() {
    return {g_logCallback.load(std::memory_order_acquire), CurrentLinkLogSink()};
}

#define VERIMAST_LOG_TO(listeners, level, ...)                                                         \
    do {                                                                                               \
        const ::NVerimast::SLogListeners& verimast_to_ = (listeners);                                  \
        if (verimast_to_.Any())                                                                        \
            ::NVerimast::LogFormatted(verimast_to_.callback, verimast_to_.sink, (level), __VA_ARGS__); \
    } while (0)

// A macro so that, with nothing listening, not even the arguments are evaluated.
#define VERIMAST_LOG(level, ...)                                                                            \
    do {                                                                                                    \
        ::NVerimast::LogCallback verimast_cb_ = ::NVerimast::g_logCallback.load(std::memory_order_acquire); \
        const ::NVerimast::SLinkLogSink& verimast_sink_ = ::NVerimast::CurrentLinkLogSink();                \
        if (verimast_cb_ || verimast_sink_.sink)                                                            \
            ::NVerimast::LogFormatted(verimast_cb_, verimast_sink_, (level), __VA_ARGS__);                  \
    } while (0)

}  // namespace NVerimast
