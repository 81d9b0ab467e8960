#pragma once
// A power cut for tests, in the manner of SQLite's own crash tests: every
// write and every sync of a file or folder is one step; at the chosen step
// the power goes, that step and every one after it fails as an I/O error,
// and at the reboot whatever had not been synced is thrown away. One
// PowerLine counts the steps of all who write: the file system of Install
// (powercut.h) and the store's (powercutvfs.h).

namespace velmora::testing {

class PowerLine {
public:
    // The power goes at the `step`-th write or sync from now; 0: never.
    void cutAt(int step) {
        m_cutAt = step;
        m_steps = 0;
        m_off = false;
    }
    // Counts one write or sync: whether it happens.
    bool pass() {
        if (m_off) return false;
        if (++m_steps == m_cutAt) m_off = true;
        return !m_off;
    }
    bool off() const { return m_off; }
    // Steps counted since cutAt(), the one that cut included.
    int steps() const { return m_steps; }
    // Power back, and no cut planned.
    void restore() { cutAt(0); }

private:
    int m_cutAt = 0;
    int m_steps = 0;
    bool m_off = false;
};

}  // namespace velmora::testing
