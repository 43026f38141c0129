#pragma once

namespace tidemark {

// The command-line face on the host: its standard streams, files and clock; gives the exit
// status.
int runCommandLine(int argc, char** argv);

} // namespace tidemark
