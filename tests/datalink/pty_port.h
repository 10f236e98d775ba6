// A real pseudo-terminal behind a comN link in a private folder, standing in
// for a serial port with the crane on the other end (the master side).
#pragma once

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "temp_folder.h"

class PtyPort {
public:
    // Sets VERIMAST_COM_DIR to a fresh folder for the object's lifetime.
    explicit PtyPort(const char* linkName = "com3") {
        const char* old = std::getenv("VERIMAST_COM_DIR");
        m_hadOld = old != nullptr;
        if (old) m_old = old;
        setenv("VERIMAST_COM_DIR", m_folder.Path().c_str(), 1);
        char name[256];
        if (openpty(&m_master, &m_slave, name, nullptr, nullptr) == 0) {
            m_slaveName = name;
            if (linkName) Link(linkName);
        }
    }
    ~PtyPort() {
        if (m_master >= 0) close(m_master);
        if (m_slave >= 0) close(m_slave);
        if (m_hadOld)
            setenv("VERIMAST_COM_DIR", m_old.c_str(), 1);
        else
            unsetenv("VERIMAST_COM_DIR");
    }
    bool Ok() const { return m_master >= 0; }
    // The crane's end goes away: the line hangs up for every reader of the slave.
    void HangUp() {
        if (m_master >= 0) close(m_master);
        m_master = -1;
    }
    void Link(const std::string& name) { LinkInto(m_folder.Path(), name); }
    // This line's slave, linked under `name` in another port folder.
    void LinkInto(const std::string& folder, const std::string& name) {
        if (symlink(m_slaveName.c_str(), (folder + "/" + name).c_str()) != 0) {}
    }
    const std::string& Folder() const { return m_folder.Path(); }
    void Touch(const std::string& name) { m_folder.Write(name, ""); }
    int Slave() const { return m_slave; }
    bool Write(const std::vector<uint8_t>& bytes) {
        return write(m_master, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    }
    // Waits (briefly) until the line holds `n` bytes for a reader of the slave.
    bool WaitQueued(int n) {
        for (int i = 0; i < 500; ++i) {
            int q = 0;
            ioctl(m_slave, FIONREAD, &q);
            if (q >= n) return true;
            usleep(1000);
        }
        return false;
    }
    void Drain() {
        int q = 0;
        ioctl(m_slave, FIONREAD, &q);
        std::vector<uint8_t> junk(size_t(q) + 1);
        if (q > 0 && read(m_slave, junk.data(), size_t(q))) {}
    }

private:
    TempFolder m_folder;
    int m_master = -1, m_slave = -1;
    std::string m_slaveName, m_old;
    bool m_hadOld = false;
};
