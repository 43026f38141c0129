/*
 * Delivers keys from one of two sources fixed at construction: bytes of redirected input
 * translated one by one, or terminal bytes that pass through the decoder and then keyboard
 * translation. Terminal reads share one loop: ask the decoder for a finished key, otherwise read a
 * byte and feed it with its arrival time. A look ahead leaves at most one result behind, a key or
 * a status, which readEditorKey hands out before reading anything new. For a pause,
 * discardTypedKeys must run before awaitAnyKey, which ignores that held result.
 */
#include "runtime/console/KeySource.h"

#include "platform/Clock.h"
#include "platform/StandardStreams.h"
#include "platform/Terminal.h"
#include "runtime/console/KeyTranslation.h"

namespace tidemark {

namespace {

KeyDecoder::KeyStrings keyStringsOf(Terminal* terminal)
{
    KeyDecoder::KeyStrings keyStrings;
    if (!terminal)
        return keyStrings;
    for (const char* name : KeyDecoder::capabilityNames()) {
        std::string value = terminal->capability(name);
        if (!value.empty())
            keyStrings.emplace(name, std::move(value));
    }
    return keyStrings;
}

// Every terminal key stands for a key of an enhanced keyboard: it has the separate cursor keys,
// F11 and F12.
constexpr bool EnhancedKeyboard = true;

} // namespace

// A null terminal forces the redirected path, so every use of m_terminal sits behind a check of
// m_inputRedirected.
KeySource::KeySource(
    Terminal* terminal, StandardStreams& streams, Clock& clock, bool inputRedirected)
    : m_terminal(terminal)
    , m_streams(streams)
    , m_clock(clock)
    , m_inputRedirected(inputRedirected || !terminal)
    , m_decoder(keyStringsOf(terminal))
{
}

KeyRead KeySource::readEditorKey()
{
    if (m_keyAhead) {
        EditorKey key = *m_keyAhead;
        m_keyAhead.reset();
        return {KeyRead::Status::Key, key};
    }
    if (m_pendingStatus) {
        KeyRead::Status status = *m_pendingStatus;
        m_pendingStatus.reset();
        return {status, {}};
    }
    return m_inputRedirected ? readRedirectedKey() : readTerminalKey();
}

bool KeySource::keyWaiting()
{
    if (m_keyAhead || m_pendingStatus)
        return true;
    if (m_inputRedirected)
        return false;
    while (true) {
        if (std::optional<BiosKey> pair = m_decoder.next(m_clock.nowMs())) {
            // One key per look, as the keyboard BIOS is asked: a dropped key is gone, and the
            // answer is no.
            m_keyAhead = translateKeyboardKey(*pair, EnhancedKeyboard);
            return m_keyAhead.has_value();
        }
        // A zero wait only polls. An Esc fed at 1000 ms and looked at by 1020 answers no but stays
        // in the decoder; a look at 1060 finds it due, past the 50 ms delay.
        int byte = m_terminal->readByte(0);
        if (byte >= 0) {
            m_decoder.feed(static_cast<std::uint8_t>(byte), m_clock.nowMs());
            continue;
        }
        m_pendingStatus = statusOf(byte);
        return m_pendingStatus.has_value();
    }
}

KeyRead::Status KeySource::discardTypedKeys()
{
    m_keyAhead.reset();
    m_pendingStatus.reset();
    m_decoder.clear();
    if (m_inputRedirected)
        return KeyRead::Status::Key;
    while (true) {
        int byte = m_terminal->readByte(0);
        if (byte >= 0)
            continue;
        return statusOf(byte).value_or(KeyRead::Status::Key);
    }
}

KeyRead::Status KeySource::awaitAnyKey()
{
    if (m_inputRedirected) {
        int byte = m_streams.readInputByte();
        if (byte == StandardStreams::EndOfInput)
            return KeyRead::Status::EndOfInput;
        if (byte == StandardStreams::Failed)
            return KeyRead::Status::InputFailed;
        return byte < 0 ? KeyRead::Status::Interrupted : KeyRead::Status::Key;
    }
    while (true) {
        // The key is whole once the decoder has a key ready, or has swallowed what came.
        int waitMs = m_decoder.msUntilDecided(m_clock.nowMs());
        if (waitMs == 0) {
            // Drops the finished key along with whatever else the decoder holds, so the next
            // prompt does not receive it.
            m_decoder.clear();
            return KeyRead::Status::Key;
        }
        int byte = m_terminal->readByte(waitMs);
        if (byte >= 0) {
            m_decoder.feed(static_cast<std::uint8_t>(byte), m_clock.nowMs());
            // A negative result right after a feed means the decoder swallowed the sequence: no
            // key is ready and no byte is held, yet something was pressed.
            if (m_decoder.msUntilDecided(m_clock.nowMs()) < 0)
                return KeyRead::Status::Key;
        } else if (std::optional<KeyRead::Status> status = statusOf(byte)) {
            return *status;
        }
    }
}

KeyRead KeySource::readRedirectedKey()
{
    int byte = m_streams.readInputByte();
    if (byte == StandardStreams::EndOfInput)
        return {KeyRead::Status::EndOfInput, {}};
    if (byte == StandardStreams::Failed)
        return {KeyRead::Status::InputFailed, {}};
    if (byte < 0)
        return {KeyRead::Status::Interrupted, {}};
    // Bytes are not joined into sequences here: 1Bh gives EraseLine at once, and a following [ is
    // an ordinary character.
    return {KeyRead::Status::Key, translateInputByte(static_cast<std::uint8_t>(byte))};
}

KeyRead KeySource::readTerminalKey()
{
    while (true) {
        std::uint64_t nowMs = m_clock.nowMs();
        if (std::optional<BiosKey> pair = m_decoder.next(nowMs)) {
            if (auto key = translateKeyboardKey(*pair, EnhancedKeyboard))
                return {KeyRead::Status::Key, *key};
            // The dropped key may have others queued behind it, so the decoder is asked again
            // before blocking on the terminal.
            continue;
        }
        int byte = m_terminal->readByte(m_decoder.msUntilDecided(nowMs));
        // The clock is read afresh because the read may have blocked. Stamped with nowMs after a
        // 5000 ms wait, an Esc would look overdue and be split from the rest of its sequence.
        if (byte >= 0)
            m_decoder.feed(static_cast<std::uint8_t>(byte), m_clock.nowMs());
        else if (std::optional<KeyRead::Status> status = statusOf(byte))
            return {*status, {}};
    }
}

std::optional<KeyRead::Status> KeySource::statusOf(int readResult)
{
    switch (readResult) {
    case Terminal::Interrupted:
        return KeyRead::Status::Interrupted;
    case Terminal::Closed:
        return KeyRead::Status::HangUp;
    default:
        return std::nullopt; // timed out
    }
}

} // namespace tidemark
