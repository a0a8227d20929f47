#pragma once

// This process's memory as Linux reports it, for tests and benchmarks that bound what a piece of work
// adds: a field of /proc/self/status in bytes, and the reset of its peak.
#include <QtGlobal>

#include <cstring>
#include <fstream>
#include <string>

namespace jnh::test {

// "VmRSS:" (resident now) or "VmHWM:" (peak since the last reset), in bytes; 0 when not there.
inline qint64 statusBytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stoll(line.substr(std::strlen(field))) * 1024;
    }
    return 0;
}

// Starts the peak ("VmHWM:") again from the resident size; false where the kernel cannot.
inline bool resetPeakMemory()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return bool(clear);
}

} // namespace jnh::test
