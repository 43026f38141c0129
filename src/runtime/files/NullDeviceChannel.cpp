/*
 * Gives FileChannel the descriptor -1, since the overridden host calls need no host file.
 */
#include "runtime/files/NullDeviceChannel.h"

namespace tidemark {

NullDeviceChannel::NullDeviceChannel(HostFiles& files, ChannelMode mode, std::string path)
    : FileChannel(files, -1, mode, std::move(path), ChannelFlags::IsDevice, 0, 0)
{
}

} // namespace tidemark
