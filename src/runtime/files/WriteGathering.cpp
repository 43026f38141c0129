/*
 * Passes gathered writes to one lazily started thread, or runs them on the caller's when there is
 * none. m_writing names the channel whose outcome is still open; it stays set after the write
 * until awaitWriter clears it.
 */
#include "runtime/files/WriteGathering.h"

#include <algorithm>
#include <exception>

#include "platform/BackgroundThread.h"
#include "runtime/files/FileChannel.h"

namespace tidemark {

WriteGathering::WriteGathering() = default;

WriteGathering::WriteGathering(std::size_t blocksPerHostWrite)
{
    setBlocksPerHostWrite(blocksPerHostWrite);
}

WriteGathering::~WriteGathering() = default;

void WriteGathering::startWrite(FileChannel& channel, std::function<void()> write)
{
    // Only one channel fits in m_writing, so another's write is settled before it is replaced.
    if (m_writing && m_writing != &channel)
        m_writing->handOverBlocks();
    if (!m_writer && m_threaded) {
        // A host that cannot start a thread (or has no room for it) writes on this one.
        try {
            m_writer = std::make_unique<BackgroundThread>();
        } catch (const std::exception&) {
            // Clearing the flag keeps later writes from trying to start a thread again.
            m_threaded = false;
        }
    }
    m_writing = &channel;
    if (!m_writer) {
        write();
        return;
    }
    m_writer->start(std::move(write));
}

void WriteGathering::awaitWriter()
{
    if (m_writer)
        m_writer->wait();
    m_writing = nullptr;
}

void WriteGathering::setBlocksPerHostWrite(std::size_t blocks)
{
    // Zero is raised to 1, and both sizes become equal.
    m_blocksPerHostWrite = std::max<std::size_t>(blocks, 1);
    m_blocksPerThreadedWrite = m_blocksPerHostWrite;
}

void WriteGathering::enrol(FileChannel& channel)
{
    m_channels.push_back(&channel);
}

void WriteGathering::leave(FileChannel& channel)
{
    // The writer may still be working for this channel, so wait before forgetting it.
    if (m_writing == &channel)
        awaitWriter();
    std::erase(m_channels, &channel);
}

void WriteGathering::handOver()
{
    for (FileChannel* channel : m_channels)
        channel->handOverBlocks();
}

} // namespace tidemark
