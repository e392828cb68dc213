// Recall, store and the two password workflows over the model and a command sink.
#include "protocol/DeviceWorkflows.h"

#include "model/DataConver.h"
#include "model/Model.h"
#include "protocol/CommandTables.h"

#include <cstring>

namespace kel {

namespace {

// The new value of a password command sits at these places of the entry buffer.
constexpr std::size_t kPanelEntry = 4;
constexpr std::size_t kSystemEntry = 14;
// The asserts keep the system field inside the buffer and make the panel field end before the
// system field starts, so neither overwrites the other.
static_assert(kSystemEntry + sizeof(SystemBlock::systemPassword) <= sizeof(Model::passwordEntry));
static_assert(kPanelEntry + sizeof(SystemBlock::panelPassword) <= kSystemEntry);

// A view into the working system block, so writes through it change the model.
std::span<std::uint8_t> PasswordField(Model& m, PasswordKind kind) {
    SystemBlock& s = m.system;
    return kind == PasswordKind::System ? std::span<std::uint8_t>(s.systemPassword)
                                        : std::span<std::uint8_t>(s.panelPassword);
}

// The stored system password as both old and new value of its command.
void SendStoredSystemPassword(Model& m, const CommandSink& send) {
    {
        // The entry buffer gets the stored bytes under ImageLock, but the command is sent after
        // the lock is released. The sink may be DeviceCommand, which takes the lock itself.
        ImageLockGuard lock(m.imageLock);
        const auto stored = PasswordField(m, PasswordKind::System);
        std::memcpy(PasswordEntry(m, PasswordKind::System).data(), stored.data(), stored.size());
    }
    send(CMD_SYSTEM_PASSWORD, 0);
}

} // namespace

std::size_t PasswordLength(PasswordKind kind) {
    return kind == PasswordKind::System ? sizeof(SystemBlock::systemPassword) : sizeof(SystemBlock::panelPassword);
}

std::span<const std::uint8_t> StoredPassword(Model& m, PasswordKind kind) {
    return PasswordField(m, kind);
}

std::span<std::uint8_t> PasswordEntry(Model& m, PasswordKind kind) {
    return std::span(m.passwordEntry)
        .subspan(kind == PasswordKind::System ? kSystemEntry : kPanelEntry, PasswordLength(kind));
}

void RecallSlot(const CommandSink& send, int slot) {
    send(CMD_RECALL, slot);
    send(CMD_READ_SYSTEM, 0);
}

void StoreSlot(Model& m, const CommandSink& send, int slot, std::string_view name) {
    SendStoredSystemPassword(m, send);
    {
        ImageLockGuard lock(m.imageLock);
        // Both names are written under the lock. The store frame is built from the preset slot's
        // copy.
        TextToBytes(name, m.image.name);
        TextToBytes(name, m.presets.Slot(slot).name);
    }
    send(CMD_STORE, slot);
    m.system.currentSlot = static_cast<std::uint8_t>(slot);
}

bool VerifySystemPassword(Model& m, const CommandSink& send, std::string_view typed) {
    // The stored bytes are converted to text before comparing, so a mismatch returns before
    // anything is sent.
    if (typed != BytesToText(StoredPassword(m, PasswordKind::System))) {
        return false;
    }
    SendStoredSystemPassword(m, send);
    if (m.connection.connected != 0) {
        m.settings.storePermission = 1;
    }
    return true;
}

void ChangePassword(Model& m, const CommandSink& send, PasswordKind kind, std::string_view newValue) {
    {
        ImageLockGuard lock(m.imageLock);
        // QueueCommand later copies this entry into the stored password when it builds the frame.
        TextToBytes(newValue, PasswordEntry(m, kind));
    }
    send(kind == PasswordKind::System ? CMD_SYSTEM_PASSWORD : CMD_PANEL_PASSWORD, 0);
}

} // namespace kel
