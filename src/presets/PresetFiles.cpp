// Program files and all-presets files.
#include "presets/PresetFiles.h"

#include "model/AppHooks.h"
#include "model/RangeCheck.h"
#include "model/Sections.h"
#include "presets/FileIo.h"
#include "presets/ProgramFile.h"
#include "protocol/CommandTables.h"
#include "protocol/Protocol.h"
#include "protocol/Session.h"

#include <cstring>
#include <numeric>

namespace kel {

namespace {

// The message box has an empty title and no icon.
void Box(Session& s, const char* text) { s.Hooks().MessageBox(text, "", BoxIcon::None); }

// The error text from the write is not shown; the user sees only kWriteErrorText.
FileResult Write(Session& s, const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::string error;
    if (!WriteFileAtomically(path, bytes, error, kPrivateFileMode)) { // they hold the passwords
        Box(s, kWriteErrorText);
        return FileResult::WriteFailed;
    }
    return FileResult::Done;
}

// The message follows the language flag.
FileResult ReadFailed(Session& s) {
    Box(s, ReadErrorText(s.model));
    return FileResult::ReadFailed;
}

// Reads the whole file before anything in the model changes. A file too large to be one of ours is
// refused like any file of the wrong size, without being read.
std::optional<std::vector<std::uint8_t>> Read(Session& s, const std::string& path, std::size_t maxBytes,
                                              FileResult& failed) {
    // On success, failed is left as the caller set it (Done).
    std::string error;
    ReadFailure why = ReadFailure::None;
    auto bytes = ReadWholeFile(path, maxBytes, error, &why);
    // An oversized file gets the read error, the same as a wrong-size file. Any other failure gets
    // the open error.
    if (!bytes && why == ReadFailure::TooLarge) {
        failed = ReadFailed(s);
    } else if (!bytes) {
        Box(s, kOpenErrorText);
        failed = FileResult::OpenFailed;
    }
    return bytes;
}

// The window's read error with the first field out of range.
FileResult OutOfRange(Session& s, const std::string& field) {
    // The read error text, then the first out-of-range field's name on the next line.
    s.Hooks().MessageBox(std::string(ReadErrorText(s.model)) + "\n" + field, "", BoxIcon::None);
    return FileResult::OutOfRange;
}

// Links are applied in every stored slot program, not only the working image.
void ApplyLinksInEverySlot(PresetStore& store) {
    for (ProgramImage& program : store.slots) {
        ApplyLinksInProgram(program);
    }
}

} // namespace

const char* ReadErrorText(const Model& m) { return m.settings.languageFlag ? "音乐文件读错误" : "MusicFile read Error"; }

// A substring test, not a suffix test: "name" becomes "name.dia", while "a.dia.bak" is kept
// unchanged.
std::string WithExtension(const std::string& path, const std::string& ext) {
    return path.find(ext) == std::string::npos ? path + ext : path;
}

std::vector<std::uint8_t> SerializeProgram(const Model& m) {
    const auto bytes = SerializeProgramBytes(m.system, m.image);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

std::vector<std::uint8_t> SerializeAll(const Model& m) {
    // The store's raw bytes, kPresetStoreSize of them, in memory order.
    const auto* p = reinterpret_cast<const std::uint8_t*>(&m.presets);
    return std::vector<std::uint8_t>(p, p + kPresetStoreSize);
}

FileResult ExportProgram(Session& s) {
    const auto path = s.Hooks().ChooseSaveFile(s.model.paths.saveProgram, "*.dia");
    // A dismissed dialog returns Cancelled and writes nothing.
    return path ? ExportProgramTo(s, WithExtension(*path, ".dia")) : FileResult::Cancelled;
}

FileResult ExportProgramTo(Session& s, const std::string& path) {
    std::vector<std::uint8_t> bytes;
    {
        // Links and serialization happen under the image lock. The file is written after the lock
        // is released.
        ImageLockGuard lock(s.ImageLock());
        ApplyLinks(s.model);
        bytes = SerializeProgram(s.model);
    }
    return Write(s, path, bytes);
}

FileResult ImportProgram(Session& s) {
    const auto path = s.Hooks().ChooseOpenFile(s.model.paths.openProgram, "*.dia");
    return path ? ImportProgramFrom(s, *path) : FileResult::Cancelled;
}

FileResult ImportProgramFrom(Session& s, const std::string& path, RangePolicy ranges) {
    FileResult failed = FileResult::Done;
    // The program size is the read limit, so a larger file is refused without being read.
    const auto bytes = Read(s, path, kProgramFileSize, failed);
    return bytes ? LoadProgramBytes(s, *bytes, ranges) : failed;
}

FileResult LoadProgramBytes(Session& s, std::span<const std::uint8_t> bytes, RangePolicy ranges) {
    // A file of another length is not a program file: nothing of it is used.
    if (bytes.size() != kProgramFileSize) {
        return ReadFailed(s);
    }
    if (ranges == RangePolicy::Check) {
        if (const auto field = CheckProgramFile(bytes)) {
            return OutOfRange(s, *field);
        }
    }
    Model& m = s.model;
    {
        ImageLockGuard lock(s.ImageLock());
        // The file's current-slot byte is not used: the shadow keeps its own.
        const std::uint8_t currentSlot = m.shadowSystem.currentSlot;
        std::memcpy(&m.shadowSystem, bytes.data(), kSystemBlockSize);
        m.shadowSystem.currentSlot = currentSlot;
        // With the capability, the file's system block becomes live. Without it, the shadow goes
        // back to the working block.
        if (m.settings.slotSystemCapability != 0) {
            m.system = m.shadowSystem;
        } else {
            m.shadowSystem = m.system; // the device keeps one system block: the file's is not used
        }
        // In the file, the program image follows the system block.
        std::memcpy(&m.image, bytes.data() + kSystemBlockSize, kProgramImageSize);
        ApplyLinks(s.model);
        const auto* img = reinterpret_cast<const std::uint8_t*>(&m.image);
        // The sum of the image's bytes truncated to 8 bits: a total of 0x1234 stores 0x34.
        m.image.programSum = static_cast<std::uint8_t>(std::accumulate(img, img + kProgramImageSize, 0u));
        CommitShadow(s.model, false);
        s.Hooks().RefreshAll();
        // The sends are queued while the lock is still held.
        if (m.connection.connected) {
            s.protocol.DeviceCommand(CMD_WRITE_PROGRAM, 0);
            if (m.settings.slotSystemCapability != 0) {
                s.protocol.DeviceCommand(CMD_WRITE_SYSTEM, 0);
            }
        }
    }
    return FileResult::Done;
}

FileResult ExportAll(Session& s) {
    const auto path = s.Hooks().ChooseSaveFile(s.model.paths.saveAll, "*.dat");
    return path ? ExportAllTo(s, WithExtension(*path, ".dat")) : FileResult::Cancelled;
}

FileResult ExportAllTo(Session& s, const std::string& path) {
    std::vector<std::uint8_t> bytes;
    {
        ImageLockGuard lock(s.ImageLock());
        ApplyLinksInEverySlot(s.model.presets);
        // The spare byte is zeroed, so exported files always carry 0 there.
        s.model.presets.spare = 0;
        bytes = SerializeAll(s.model);
    }
    return Write(s, path, bytes);
}

FileResult ImportAll(Session& s) {
    const auto path = s.Hooks().ChooseOpenFile(s.model.paths.openAll, "*.dat");
    if (!path) {
        return FileResult::Cancelled;
    }
    // A chosen name without ".dat" anywhere in it cancels silently.
    if (path->find(".dat") == std::string::npos) {
        return FileResult::Cancelled; // not an all-presets file name: nothing happens
    }
    return ImportAllFrom(s, *path);
}

FileResult ImportAllFrom(Session& s, const std::string& path, RangePolicy ranges) {
    FileResult failed = FileResult::Done;
    const auto bytes = Read(s, path, kAllPresetsFileSize, failed);
    return bytes ? LoadAllPresetsBytes(s, *bytes, ranges) : failed;
}

FileResult LoadAllPresetsBytes(Session& s, std::span<const std::uint8_t> bytes, RangePolicy ranges) {
    // The older 57019-byte layout holds only the head part. The 58405-byte layout adds the slot
    // system blocks.
    const bool oldLayout = bytes.size() == kOldAllPresetsFileSize;
    if (!oldLayout && bytes.size() != kAllPresetsFileSize) {
        return ReadFailed(s);
    }
    if (ranges == RangePolicy::Check) {
        if (const auto field = CheckAllPresetsFile(bytes)) {
            return OutOfRange(s, *field);
        }
    }
    Model& m = s.model;
    ImageLockGuard lock(s.ImageLock());
    PresetStore& store = m.presets;
    // The head part comes first in both layouts.
    std::memcpy(reinterpret_cast<std::uint8_t*>(&store), bytes.data(), kPresetHeadSize); // the head part
    if (oldLayout) {
        // The old layout has no per-slot blocks, so slot 1's block is taken from the head.
        store.SlotSystem(1) = store.head;
        m.settings.perSlotSystem = 0;
    } else {
        std::memcpy(store.slotSystems, bytes.data() + kPresetHeadSize, kPresetStoreSize - kPresetHeadSize);
        m.settings.perSlotSystem = 1;
    }
    ApplyLinksInEverySlot(store);
    m.settings.presetsLoaded = 1;

    // The slot the set was saved on becomes live; without a valid one the live program stays.
    const int n = store.SlotSystem(1).currentSlot;
    if (n >= 1 && n <= kSlotCount) {
        // With per-slot systems, slot n's block goes live; otherwise slot 1's does.
        m.system = m.settings.perSlotSystem == 1 ? store.SlotSystem(n) : store.SlotSystem(1);
        // A device without per-slot systems keeps one block, so slot 1 takes the live one.
        if (m.settings.slotSystemCapability == 0 && m.settings.perSlotSystem == 1) {
            store.SlotSystem(1) = m.system;
        }
        m.shadowSystem = m.system;
        m.image = store.Slot(n);
        CommitShadow(s.model, false);
    }
    s.Hooks().RefreshAll();
    if (m.connection.connected) {
        s.protocol.DeviceCommand(CMD_WRITE_PROGRAM, 1);
        s.protocol.DeviceCommand(CMD_WRITE_SYSTEM, 1);
        // Set after the sends, so the per-slot flag is 1 from now on, even for an old-layout file.
        m.settings.perSlotSystem = 1;
        s.protocol.NumberQueue();
    }
    return FileResult::Done;
}

} // namespace kel
