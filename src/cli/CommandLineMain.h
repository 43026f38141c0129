#pragma once

namespace tidemark {

struct StandardDescriptors;

// The command-line face on the host: its standard streams, files and clock; gives the exit
// status. `closed`: the standard descriptors that were closed at the start.
int runCommandLine(int argc, char** argv, const StandardDescriptors& closed);

} // namespace tidemark
