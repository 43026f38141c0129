#pragma once

#include "platform/ForwardingHostFiles.h"

namespace tidemark::test {

// The tests override the calls they watch or disturb on the program's own forwarding layer.
using ForwardingHostFiles = tidemark::ForwardingHostFiles;

} // namespace tidemark::test
