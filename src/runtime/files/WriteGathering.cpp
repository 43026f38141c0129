#include "runtime/files/WriteGathering.h"

#include <algorithm>

#include "runtime/files/FileChannel.h"

namespace tidemark {

WriteGathering::WriteGathering(std::size_t blocksPerHostWrite)
{
    setBlocksPerHostWrite(blocksPerHostWrite);
}

void WriteGathering::setBlocksPerHostWrite(std::size_t blocks)
{
    m_blocksPerHostWrite = std::max<std::size_t>(blocks, 1);
}

void WriteGathering::enrol(FileChannel& channel)
{
    m_channels.push_back(&channel);
}

void WriteGathering::leave(FileChannel& channel)
{
    std::erase(m_channels, &channel);
}

void WriteGathering::handOver()
{
    for (FileChannel* channel : m_channels)
        channel->handOverBlocks();
}

} // namespace tidemark
