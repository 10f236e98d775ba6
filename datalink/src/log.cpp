#include "log.h"

#include <cstdarg>
#include <cstdio>

namespace NVerimast {

std::atomic<LogCallback> g_logCallback{nullptr};

void SetLogCallback(LogCallback callback) { g_logCallback.store(callback, std::memory_order_release); }

void LogFormatted(LogCallback callback, int level, const char* format, ...) {
    char line[128];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n < 0) line[0] = '\0';
    callback(line, level);
}

}  // namespace NVerimast
