// Flat stream interface of the crane data link, for programs that want only
// the newest sample. One process-wide link and one process-wide sample; one
// caller thread. The sample record's layout is SVerimast_Packet (116 bytes,
// see verimast/datalink.h) and is overwritten by each MapPacket.
#pragma once

#include "verimast/export.h"

#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

// value: the UDP port when useUdp, else n of COMn. Returns 1 when streaming.
VERIMAST_API int VERIMAST_CALL StartStream(bool useUdp, int value);
// Closes and destroys the stream; always 1.
VERIMAST_API int VERIMAST_CALL StopStream(void);
// Fetches and returns the sample's address (the same each call), or null
// without a stream.
VERIMAST_API void* VERIMAST_CALL MapPacket(void);
VERIMAST_API void VERIMAST_CALL UnMapPacket(void);

#ifdef __cplusplus
}
#endif
