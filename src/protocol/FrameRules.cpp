// Checksums and record resets of the frame format.
#include "model/Model.h"
#include "protocol/Protocol.h"
#include "protocol/Session.h"
#include "model/Sections.h"

#include <algorithm>
#include <cstring>

namespace kel {

// With count 3 it sums offsets 2 to 5: both count bytes, the type and one body byte. The checksum
// then sits at offset 6. The unsigned total is cut to its low 8 bits.
std::uint8_t FrameSum(const std::uint8_t* frame, int count) {
    unsigned sum = 0;
    for (int i = 2; i <= count + 2; ++i) {
        sum += frame[i];
    }
    return static_cast<std::uint8_t>(sum);
}

// Example with 256-byte chunks and a 300-byte frame: the first call copies 256 bytes; the second
// copies 44, zero-fills the rest and sets lastChunk; the third returns false. lastChunk is never
// cleared here.
bool TakeFrameChunk(FrameRecord& tx, std::span<std::uint8_t> chunk, std::uint8_t& lastChunk) {
    const int length = std::min(tx.Length(), kFrameBytes);
    const int position = tx.sendPos;
    if (position >= length) {
        return false;
    }
    const int size = static_cast<int>(chunk.size());
    std::ranges::fill(chunk, 0);
    if (position + size < length) {
        std::copy_n(tx.frame + position, size, chunk.begin());
    } else {
        std::copy(tx.frame + position, tx.frame + length, chunk.begin());
        lastChunk = 1;
    }
    tx.sendPos = static_cast<std::uint16_t>(position + size);
    return true;
}

void BuildChecksum(FrameRecord& record) {
    const int count = record.Count();
    if (count < 1 || count > kMaxFrameCount) {
        return; // no builder makes such a frame; never write outside the frame area
    }
    const std::uint8_t sum = FrameSum(record.frame, count);
    record.frame[count + 3] = sum;
    record.checksumCopy = sum;
}

// Only the checksum-copy field is compared; the byte at offset count + 3 is not read.
bool VerifyChecksum(const FrameRecord& record) {
    const int count = record.Count();
    if (count < 1 || count > kMaxFrameCount) {
        return false;
    }
    return FrameSum(record.frame, count) == record.checksumCopy;
}

void CProtocol::ResetRecords(int transport, bool both) {
    if (transport < TRANSPORT_SERIAL || transport > TRANSPORT_NET) {
        return;
    }
    FrameRecord& rx = m_frames.Rx(transport);
    FrameRecord& tx = m_frames.Tx(transport);
    std::memset(&rx, 0, sizeof rx);
    if (both) {
        std::memset(reinterpret_cast<std::uint8_t*>(&tx) + 4, 0, sizeof tx - 4); // header and count stay
    } else if (transport == TRANSPORT_NET) {
        tx.sendPos = 0;
        tx.netLastChunk = 0;
    }
}

// Any transport other than USB or network, invalid ones included, maps to the serial record.
FrameRecord& FrameRecords::Rx(int transport) {
    switch (transport) {
    case TRANSPORT_USB:
        return usbRx;
    case TRANSPORT_NET:
        return netRx;
    default:
        return serialRx;
    }
}

FrameRecord& FrameRecords::Tx(int transport) {
    switch (transport) {
    case TRANSPORT_USB:
        return usbTx;
    case TRANSPORT_NET:
        return netTx;
    default:
        return serialTx;
    }
}

void FrameRecords::ResetAll() {
    for (FrameRecord* r : {&serialRx, &serialTx, &usbRx, &usbTx, &netRx, &netTx}) {
        InitFrameRecord(*r);
    }
}

// Resets the model, then all six frame records of the session's protocol.
void ResetModel(Session& session) {
    ResetModel(session.model);
    session.protocol.Frames().ResetAll();
}

} // namespace kel
