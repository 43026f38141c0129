#pragma once

#include <optional>

#include "runtime/console/EditorKey.h"
#include "runtime/console/KeyDecoder.h"

namespace tidemark {

class Clock;
class StandardStreams;
class Terminal;

// The outcome of waiting for a key.
struct KeyRead {
    enum class Status {
        Key, // `key` holds the key
        EndOfInput, // redirected standard input has no byte left
        InputFailed, // redirected standard input cannot be read
        Interrupted, // a signal arrived while waiting; the caller decides what it means
        HangUp, // the terminal went away
    };
    Status status = Status::Key;
    EditorKey key;
};

// The keys of the line editor. With redirected standard input they are its bytes, one key each;
// otherwise they are the keys typed on the terminal, decoded into PC keyboard keys and translated
// for an enhanced keyboard. A key that keyWaiting had to take from the terminal is held for the
// next readEditorKey, so keys typed ahead are never lost between prompts.
class KeySource {
public:
    // Without a terminal the keys come from standard input, as when it is redirected.
    KeySource(Terminal* terminal, StandardStreams& streams, Clock& clock, bool inputRedirected);

    // The next key, waiting as long as needed.
    KeyRead readEditorKey();
    // Whether a key is waiting; never waits. A signal or a hang-up counts as waiting, so that
    // the next readEditorKey reports it at once. Always false for redirected input, which has
    // no way to look ahead without waiting.
    bool keyWaiting();

    // The pause's two steps. First every key typed so far is dropped, those held here included,
    // without waiting: gives Key once nothing is left, or the status that cut it short (there is
    // nothing to drop from redirected input). Then one key of any kind is awaited and taken, also
    // a key that the line editor never sees: gives Key, or the status that ended the wait. After
    // Interrupted either step may be called again and goes on where it stopped.
    KeyRead::Status discardTypedKeys();
    KeyRead::Status awaitAnyKey();

private:
    KeyRead readRedirectedKey();
    KeyRead readTerminalKey();
    static std::optional<KeyRead::Status> statusOf(int readResult);

    Terminal* m_terminal = nullptr;
    StandardStreams& m_streams;
    Clock& m_clock;
    bool m_inputRedirected = false;
    KeyDecoder m_decoder;
    std::optional<EditorKey> m_keyAhead;
    std::optional<KeyRead::Status> m_pendingStatus;
};

} // namespace tidemark
