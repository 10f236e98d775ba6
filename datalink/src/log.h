// The link's log operation: formats into 128 characters and hands the line to
// the process-wide callback. With no callback installed nothing is formatted.
#pragma once

#include <atomic>

#include "verimast/datalink.h"

namespace NVerimast {

extern std::atomic<LogCallback> g_logCallback;

void LogFormatted(LogCallback callback, int level, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

// A macro so that, without a callback, not even the arguments are evaluated.
#define VERIMAST_LOG(level, ...)                                                        \
    do {                                                                                \
        ::NVerimast::LogCallback verimast_cb_ =                                         \
            ::NVerimast::g_logCallback.load(std::memory_order_acquire);                 \
        if (verimast_cb_) ::NVerimast::LogFormatted(verimast_cb_, (level), __VA_ARGS__); \
    } while (0)

}  // namespace NVerimast
