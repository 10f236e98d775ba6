// The lines of a text take as the recorder writes them, read a line a pass:
//   <letter>[-]digits.00,v,v,v,v,v,v,v,v,v,[-]digits,v<line feed>
// each v [-]digits[.digits] or [-].digits, no white space, one to sixteen
// digits, the line at most 191 characters. A line in any other form (spaces,
// exponents, '+', CR, longer numbers, a value a quick rounding cannot be sure
// of) is left to the full line reader, which reads every line in the same
// way: whatever this reads, it reads to the same record, bit for bit.
#pragma once

#include <cstddef>

#include "verimast/cgi_take.h"

namespace NVerimast {

// Bytes from a line's start that the reader loads (never uses past the
// line) when `readable` allows: a line is found among the first 192.
constexpr size_t kPlainLineReach = 192;

// Whether this processor reads plain lines here at all (else every line goes
// to the full line reader).
bool PlainLinesReadByRegisters();

// Reads lines from p while they are plain and whole (a line feed ends each
// within `end`), into records[0 .. room). `readable`: bytes up to it can be
// loaded; lines closer to it than kPlainLineReach are left. Returns the
// number of lines read; `p` moves past them. Nothing is read where the
// processor lacks the instructions it needs.
size_t ReadPlainLines(const char*& p, const char* end, const char* readable, CgiRecord* records, size_t room);

}  // namespace NVerimast
