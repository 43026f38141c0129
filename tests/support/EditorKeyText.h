#pragma once

#include <string>

#include "runtime/console/EditorKey.h"

namespace tidemark {

// An editor key as a short text for test messages: its class and its code in hexadecimal, for
// example "edit 0Dh", "character 61h" or "refused 00h".
std::string describeKey(EditorKey key);

} // namespace tidemark
