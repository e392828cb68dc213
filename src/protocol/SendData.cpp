// Queued frames and the transmit queue.
#include "model/AppHooks.h"
#include "model/Model.h"
#include "protocol/Protocol.h"

namespace kel {

CSendData::CSendData() : m_record(std::make_unique<FrameRecord>()) {
    InitFrameRecord(*m_record);
}

// Null frames are dropped here, so every entry that PopInto and Number reach can be dereferenced.
void CSendDataQueue::Add(std::unique_ptr<CSendData> frame) {
    if (frame) {
        m_frames.push_back(std::move(frame));
    }
}

// Frames leave in the order Add queued them: the front record is copied into tx and 1 is returned;
// an empty queue returns 0 and leaves tx untouched.
int CSendDataQueue::PopInto(FrameRecord& tx) {
    if (m_frames.empty()) {
        return 0;
    }
    tx = m_frames.front()->Record();
    m_frames.erase(m_frames.begin());
    return 1;
}

void CSendDataQueue::Clear() {
    m_frames.clear();
}

int CSendDataQueue::Number() {
    // Sequence numbers follow queue position from 1, e.g. three queued frames get 1, 2 and 3; the
    // cast keeps only the low byte.
    for (std::size_t i = 0; i < m_frames.size(); ++i) {
        m_frames[i]->Record().sequence = static_cast<std::uint8_t>(i + 1);
    }
    // The count is kept and returned so that NumberQueue can start the progress display with it.
    m_progressTotal = Count();
    return m_progressTotal;
}

void CProtocol::ClearQueue() {
    m_queue.Clear();
    // The frame records are reset only after the queue is empty, with the current transport type.
    ResetRecords(m_model.settings.transportType, true);
}

void CProtocol::NumberQueue() {
    m_model.Hooks().BeginProgress(m_queue.Number());
}

} // namespace kel
