// Commands that need no device: they work on files and a scratch model.
#include "cli/CliCommands.h"
#include "cli/CommandResult.h"

#include "model/Sections.h"
#include "presets/FileIo.h"
#include "presets/ProgramFile.h"

#include <cstdio>
#include <sys/stat.h>

namespace kel::cli {

// Only an existing path that is not a regular file, such as a folder, is refused; a missing path
// or a failing stat passes, and the write reports its own error.
bool WritableTarget(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        NoteError(path + ": not a regular file");
        return false;
    }
    return true;
}

int Defaults(const std::string& outPath) {
    if (!WritableTarget(outPath)) {
        return kExitFailure;
    }
    // A freshly reset model's system block and program image, written atomically with the private
    // file mode.
    Model m;
    ResetModel(m);
    const auto bytes = SerializeProgramBytes(m.system, m.image);
    std::string error;
    if (!WriteFileAtomically(outPath, bytes, error, kPrivateFileMode)) {
        std::fprintf(stderr, "kelvane-cli: %s\n", error.c_str());
        return kExitFailure;
    }
    return kExitOk;
}

} // namespace kel::cli
