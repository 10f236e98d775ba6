#include "take_input.h"

#include <algorithm>
#include <string>

#include "options.h"

using namespace NVerimast;

bool IsWirePacketRecord(const CgiRecord& r) {
    if (LoadWireWord(r.data() + kWireChecksum) != ComputeChecksum(r.data())) return false;
    return std::any_of(r.begin() + 4, r.end(), [](uint8_t b) { return b != 0; });
}

bool ReadTakeArgument(const char* command, const char* path, SCgiTake& take) {
    std::string error;
    if (!ReadCgiTake(path, take, error)) return Fail(command, "%s", error.c_str()), false;
    std::string why;
    if (take.form == ECgiForm::kText) {
        // Every record read from text is one: it was parsed and given its checksum.
        if (take.records.empty()) why = take.problem.empty() ? "it is empty" : take.problem;
    } else if (std::none_of(take.records.begin(), take.records.end(), IsWirePacketRecord)) {
        why = take.records.empty() ? take.problem
                                   : "none of its " + std::to_string(take.records.size()) +
                                         " 64-byte records is a wire packet (a matching checksum)";
    }
    if (why.empty()) return true;
    Fail(command, "'%s' is not a CGI take: %s", path, why.c_str());
    return false;
}
