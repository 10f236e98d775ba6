// Runs another program of the build from a test, as a user at a terminal
// would: its words passed as they are (no shell between), standard error
// joined to standard output. One file per platform below.
#pragma once

#include <string>
#include <vector>

struct ProgramRun {
    int status = -1;  // the exit status, -1 when it did not exit normally
    std::string output;
};

// `words[0]` is the program's path; `unset` names variables the program does not inherit.
inline ProgramRun RunProgram(const std::vector<std::string>& words, const std::vector<std::string>& unset = {});

// A program started in the background that is stopped when this ends.
class BackgroundProgram {
public:
    explicit BackgroundProgram(const std::vector<std::string>& words);
    ~BackgroundProgram();
    BackgroundProgram(const BackgroundProgram&) = delete;
    BackgroundProgram& operator=(const BackgroundProgram&) = delete;
    bool Running() const;

private:
    struct Handle;
    Handle* m_handle = nullptr;
};

#if defined(_WIN32)
#include "run_program_win32.h"
#else
#include "run_program_posix.h"
#endif
