// Subcommands of the verimast tool, each declared on the tool's parser. Each
// run returns the process exit code: 0 success, 1 failure at run time, 2 bad
// usage.
#pragma once

#include <CLI/CLI.hpp>

void AddSend(CLI::App& tool);
void AddMonitor(CLI::App& tool);
void AddRecord(CLI::App& tool);
void AddCgi(CLI::App& tool);
void AddPorts(CLI::App& tool);
void AddDecode(CLI::App& tool);
void AddBridge(CLI::App& tool);
