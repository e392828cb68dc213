// Commands of kelvane-cli that talk to the device. Each returns the exit code.
#pragma once

#include "cli/CliHooks.h"
#include "connection/Connection.h"
#include "protocol/Session.h"

#include <string>

namespace kel::cli {

int Identify(Session& s, LinkPorts& links, CliHooks& hooks);
int Read(Session& s, LinkPorts& links, CliHooks& hooks, const std::string& outPath);
int Backup(Session& s, LinkPorts& links, CliHooks& hooks, const std::string& outPath);
// The file is checked first (size, and every field's range unless `force`), before the device is opened.
int Restore(Session& s, LinkPorts& links, CliHooks& hooks, const std::string& inPath, bool force = false);
int Write(Session& s, LinkPorts& links, CliHooks& hooks, const std::string& inPath, bool force = false);
int Apply(Session& s, LinkPorts& links, CliHooks& hooks, const std::string& inPath, bool force = false);
int Recall(Session& s, LinkPorts& links, CliHooks& hooks, int slot);
int Store(Session& s, LinkPorts& links, CliHooks& hooks, int slot, const std::string& name);
int Meters(Session& s, LinkPorts& links, CliHooks& hooks, int count);

} // namespace kel::cli
