// The remote control's reads and writes of the model.
#include "remote/RemoteModel.h"

#include "model/DataConver.h"
#include "model/Edit.h"
#include "protocol/CommandTables.h"
#include "protocol/DeviceWorkflows.h"
#include "protocol/Protocol.h"

#include <algorithm>
#include <cstddef>

namespace kel::remote {

namespace {

// One strip's places in the system block, its name in URLs and JSON, and the conversion whose max
// is the slider range.
struct StripBytes {
    std::string_view name;
    FieldAt volume;  // bit 7 = mute
    FieldAt maximum; // "... max volume"
    Conv conversion;
};

// The order must match the Strip values: Of indexes this array by the enum and StripNamed turns an
// index back into a Strip.
constexpr std::array<StripBytes, kStripCount> kStrips = {{
    {"music", At(KEL_FIELD(SystemBlock, musicVolume)), At(KEL_FIELD(SystemBlock, musicMax)), Conv::MusicVolume},
    {"mic", At(KEL_FIELD(SystemBlock, micVolume)), At(KEL_FIELD(SystemBlock, micMax)), Conv::MicVolume},
    {"effect", At(KEL_FIELD(SystemBlock, effectVolume)), At(KEL_FIELD(SystemBlock, effectMax)),
     Conv::EffectVolume},
}};

const StripBytes& Of(Strip s) {
    return kStrips[static_cast<std::size_t>(s)];
}

u8 Byte(const SystemBlock& block, const FieldAt& field) {
    // The raw byte at the field's offset inside the block; the offset must lie within SystemBlock.
    return reinterpret_cast<const u8*>(&block)[field.offset];
}

// Names are single-byte text, shown by the window as Latin-1.
std::string Latin1ToUtf8(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    // Bytes below 0x80 are copied as they are; each higher byte becomes two UTF-8 bytes, e.g. 0xE9
    // gives 0xC3 0xA9.
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

bool Busy(const Session& session) {
    // Busy while the transfer flag is set or any frame is still queued.
    return session.model.connection.transferInProgress != 0 || !session.protocol.Queue().IsEmpty();
}

// Whether an edit may go ahead now; the caller holds ImageLock.
EditResult MayEdit(const Session& session) {
    // Connection is checked first, so a disconnected device with frames still queued reports
    // NotConnected.
    if (session.model.connection.connected == 0) {
        return EditResult::NotConnected;
    }
    return Busy(session) ? EditResult::Busy : EditResult::Done;
}

} // namespace

std::optional<Strip> StripNamed(std::string_view name) {
    for (std::size_t i = 0; i < kStrips.size(); ++i) {
        if (kStrips[i].name == name) {
            return static_cast<Strip>(i);
        }
    }
    return std::nullopt;
}

std::string_view StripName(Strip s) {
    return Of(s).name;
}

int StripRange(Strip s) {
    return ConversionOf(Of(s).conversion).max;
}

RemoteState ReadState(const Session& session) {
    const Model& m = session.model;
    RemoteState state;
    state.connected = m.connection.connected != 0;
    state.busy = Busy(session);
    state.slot = m.system.currentSlot;
    state.program = Latin1ToUtf8(BytesToText(m.image.name));
    state.mode = m.image.outputMode;
    for (std::size_t i = 0; i < kStrips.size(); ++i) {
        // The volume byte is split into the masked level and the mute bit; the maximum byte is
        // reported as stored.
        const u8 volume = Byte(m.system, kStrips[i].volume);
        state.strips[i] = {volume & kVolumeMask, (volume & kMuteBit) != 0,
                           Byte(m.system, kStrips[i].maximum)};
    }
    // Slot n's name goes to presets[n - 1].
    for (int n = 1; n <= kSlotCount; ++n) {
        state.presets[static_cast<std::size_t>(n - 1)] =
            Latin1ToUtf8(BytesToText(m.presets.slots[n - 1].name));
    }
    return state;
}

Levels ReadLevels(const Model& m) {
    return {m.settings.meters.levels, m.settings.meters.signals};
}

EditResult SetVolume(Session& session, Strip s, int value, int* stored) {
    Model& m = session.model;
    EditResult result = EditResult::Done;
    // Checked and written as one edit, so that no bulk command slips in between.
    EditTogether(
        m,
        [&](FieldWriter& w) {
            // MayEdit runs inside the edit callback, so a refusal returns before any field is
            // written and result carries the reason out.
            result = MayEdit(session);
            if (result != EditResult::Done) {
                return;
            }
            // The maximum is masked before clamping; with a maximum byte of 60 a request of 80
            // writes 60, and writing the plain level also clears the mute bit.
            const int p = std::clamp(value, 0, w.Read(Of(s).maximum) & kVolumeMask);
            w.Write(Of(s).volume, p);
            if (stored) {
                *stored = p;
            }
        },
        EditOrigin::Remote);
    return result;
}

EditResult SetMute(Session& session, Strip s, bool muted) {
    Model& m = session.model;
    EditResult result = EditResult::Done;
    EditTogether(
        m,
        [&](FieldWriter& w) {
            result = MayEdit(session);
            if (result != EditResult::Done) {
                return;
            }
            const int volume = w.Read(Of(s).volume);
            // Muting sets kMuteBit and keeps the level; unmuting masks the bit off, so the level
            // survives a mute and unmute.
            w.Write(Of(s).volume, muted ? volume | kMuteBit : volume & kVolumeMask);
        },
        EditOrigin::Remote);
    return result;
}

EditResult Recall(Session& session, int slot) {
    // Recall does not go through EditTogether, so it takes ImageLock itself and holds it through
    // both the check and the commands RecallSlot issues through the protocol object.
    ImageLockGuard lock(session.ImageLock());
    if (const EditResult r = MayEdit(session); r != EditResult::Done) {
        return r; // the window would show its busy box; a phone is told to try again
    }
    kel::RecallSlot([&session](int type, int n) { session.protocol.DeviceCommand(type, n); }, slot);
    return EditResult::Done;
}

} // namespace kel::remote
