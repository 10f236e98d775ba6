// A CGI take named on the command line, as `cgi` and `send --from` read it.
#pragma once

#include <cstddef>

#include "verimast/cgi_take.h"

// A binary record that is a wire packet: a matching checksum over a payload
// that is not all zero (a block of zeros checks, but is no sample). The sync
// word is not asked for: a raw stream saved as it came is packets too.
bool IsWirePacketRecord(const NVerimast::CgiRecord& record);

// Reads `path` for `command`. False, with the one-line error printed, when
// the file cannot be read or holds no valid record: other text or a program
// is no take. What could not be read of a take stays in take.problem.
bool ReadTakeArgument(const char* command, const char* path, NVerimast::SCgiTake& take);
