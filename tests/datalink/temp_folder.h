// A private temporary folder, removed with everything in it.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>
#include <filesystem>

class TempFolder {
public:
    TempFolder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "verimast-XXXXXX").string();
        // mkdtemp replaces the six X in place, so tmpl then holds the real name. If it fails,
        // m_path stays empty and the destructor removes nothing.
        if (mkdtemp(tmpl.data())) m_path = tmpl;
    }
    ~TempFolder() {
        // The error_code form reports a failed removal without throwing, which a destructor must
        // not do.
        std::error_code ec;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
    }
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    void Write(const std::string& name, const std::string& content) const {
        std::ofstream(File(name), std::ios::binary) << content;
    }

private:
    std::string m_path;
};
