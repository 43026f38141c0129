/*
 * Turns an editor key into the text that a test message shows, choosing the word and the code by
 * the key's class.
 */
#include "support/EditorKeyText.h"

#include <cstdio>

namespace tidemark {

std::string describeKey(EditorKey key)
{
    // The starting values are the text of a refused key, so that case only breaks.
    const char* name = "refused";
    unsigned code = 0;
    switch (key.keyClass()) {
    case KeyClass::Character:
        name = "character";
        code = key.characterByte();
        break;
    case KeyClass::Edit:
        name = "edit";
        code = static_cast<unsigned>(key.editCode());
        break;
    case KeyClass::Function:
        name = "function";
        code = key.functionCode();
        break;
    case KeyClass::Refused:
        break;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%s %02Xh", name, code);
    return text;
}

} // namespace tidemark
