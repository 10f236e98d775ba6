// Starting programs with CreateProcess, their output through a pipe.
#pragma once

#include <windows.h>

#include <cwchar>

namespace run_program_detail {

// One word as the C runtime's command-line parser reads it back.
inline void AppendQuoted(std::wstring& line, const std::wstring& word) {
    if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += word;
        return;
    }
    line += L'"';
    for (size_t i = 0;; ++i) {
        size_t slashes = 0;
        while (i < word.size() && word[i] == L'\\') ++i, ++slashes;
        if (i == word.size()) {
            line.append(slashes * 2, L'\\');
            break;
        }
        if (word[i] == L'"')
            line.append(slashes * 2 + 1, L'\\');
        else
            line.append(slashes, L'\\');
        line += word[i];
    }
    line += L'"';
}

inline std::wstring Wide(const std::string& s) {
    if (s.empty()) return std::wstring();
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
    std::wstring w(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), &w[0], n);
    return w;
}

inline std::wstring CommandLine(const std::vector<std::string>& words) {
    std::wstring line;
    for (const std::string& w : words) {
        if (!line.empty()) line += L' ';
        AppendQuoted(line, Wide(w));
    }
    return line;
}

// The environment block without the named variables.
inline std::wstring Environment(const std::vector<std::string>& unset) {
    std::wstring block;
    wchar_t* env = GetEnvironmentStringsW();
    for (const wchar_t* e = env; *e; e += wcslen(e) + 1) {
        std::wstring entry = e;
        bool keep = true;
        for (const std::string& name : unset) {
            std::wstring prefix = Wide(name) + L"=";
            if (_wcsnicmp(entry.c_str(), prefix.c_str(), prefix.size()) == 0) keep = false;
        }
        if (keep) block += entry + L'\0';
    }
    FreeEnvironmentStringsW(env);
    block += L'\0';
    return block;
}

inline bool Start(const std::vector<std::string>& words, const std::vector<std::string>* unset, HANDLE output,
                  PROCESS_INFORMATION& process) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    if (output) {
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        si.hStdOutput = output;
        si.hStdError = output;
    }
    std::wstring line = CommandLine(words);
    std::wstring program = Wide(words[0]);
    std::wstring env = unset ? Environment(*unset) : std::wstring();
    return CreateProcessW(program.c_str(), &line[0], nullptr, nullptr, output ? TRUE : FALSE,
                          unset ? CREATE_UNICODE_ENVIRONMENT : 0, unset ? &env[0] : nullptr, nullptr, &si,
                          &process) != 0;
}

// The program's text-mode output ends its lines with CR LF; the tests read lines.
inline std::string WithNewlines(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
}

}  // namespace run_program_detail

inline ProgramRun RunProgram(const std::vector<std::string>& words, const std::vector<std::string>& unset) {
    ProgramRun r;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return r;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    PROCESS_INFORMATION process{};
    bool started = run_program_detail::Start(words, &unset, writeEnd, process);
    CloseHandle(writeEnd);
    char buf[4096];
    DWORD n = 0;
    while (started && ReadFile(readEnd, buf, sizeof buf, &n, nullptr) && n > 0) r.output.append(buf, n);
    CloseHandle(readEnd);
    r.output = run_program_detail::WithNewlines(r.output);
    if (!started) return r;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    if (GetExitCodeProcess(process.hProcess, &code)) r.status = int(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return r;
}

struct BackgroundProgram::Handle {
    PROCESS_INFORMATION process;
};

inline BackgroundProgram::BackgroundProgram(const std::vector<std::string>& words) {
    PROCESS_INFORMATION process{};
    if (run_program_detail::Start(words, nullptr, nullptr, process)) m_handle = new Handle{process};
}

inline BackgroundProgram::~BackgroundProgram() {
    if (!m_handle) return;
    TerminateProcess(m_handle->process.hProcess, 1);
    WaitForSingleObject(m_handle->process.hProcess, INFINITE);
    CloseHandle(m_handle->process.hThread);
    CloseHandle(m_handle->process.hProcess);
    delete m_handle;
}

inline bool BackgroundProgram::Running() const { return m_handle != nullptr; }
