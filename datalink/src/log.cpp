#include "log.h"

#include <cstdarg>
#include <cstdio>

namespace NVerimast {

std::atomic<LogCallback> g_logCallback{nullptr};

void SetLogCallback(LogCallback callback) { g_logCallback.store(callback, std::memory_order_release); }

SLinkLogSink& CurrentLinkLogSink() {
    // Per thread: a link runs on its caller's thread, and two links driven
    // from two threads must not see each other's sink.
    static thread_local SLinkLogSink current;
    return current;
}

void LogFormatted(LogCallback callback, const SLinkLogSink& sink, int level, const char* format, ...) {
    char line[128];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n < 0) line[0] = '\0';
    if (callback) callback(line, level);
    if (sink.sink) sink.sink(sink.context, line, level);
}

}  // namespace NVerimast
