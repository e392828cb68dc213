// The "ss.txt" progress log.
#include "model/ProgressLog.h"

namespace kel {

bool ProgressLog::Open(const std::string& path) {
    std::lock_guard lock(m_mutex);
    // "w+b" creates or truncates the file; replacing the pointer closes any earlier file through
    // FileCloser.
    m_file.reset(std::fopen(path.c_str(), "w+b"));
    return m_file != nullptr;
}

void ProgressLog::Close() {
    std::lock_guard lock(m_mutex);
    m_file.reset();
}

bool ProgressLog::IsOpen() const {
    std::lock_guard lock(m_mutex);
    return m_file != nullptr;
}

void ProgressLog::WriteHeader() {
    std::lock_guard lock(m_mutex);
    if (!m_file) {
        return;
    }
    // This writes over the first two bytes in place rather than inserting. The seek is needed
    // because Line leaves the position at the end.
    std::fseek(m_file.get(), 0, SEEK_SET);
    std::fputs("11", m_file.get());
    std::fflush(m_file.get());
}

void ProgressLog::Line(int minimum, int maximum, int position) {
    std::lock_guard lock(m_mutex);
    if (!m_file) {
        return;
    }
    // The seek returns to the end, since WriteHeader may have left the position at the start. Each
    // write is flushed, so the file is current without Close.
    std::fseek(m_file.get(), 0, SEEK_END);
    std::fprintf(m_file.get(), "最小%d,最大%d,当前Pos为%d\n", minimum, maximum, position); // UTF-8 source
    std::fflush(m_file.get());
}

} // namespace kel
