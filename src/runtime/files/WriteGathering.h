#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "runtime/errors/ErrorState.h"

namespace tidemark {

class BackgroundThread;
class FileChannel;

// How the 512-byte write-outs of output disk files reach the host: one host write per block, or
// gathered into one host write of many blocks. A block still counts as written out when the next
// byte arrives after it; it only waits in the channel until a hand-over. Blocks are handed over
// when the channel's room for them is full, before any read that may wait (a device, a pipe, a
// FIFO, the console), before a prompt, at every stop and at the close, so that what stands in
// the file whenever the program waits or ends is what one write per block would have left.
//
// A block remembers the step at which it was written out: when its host write fails, the error
// is reported at that step, as it would have been when the block went out alone.
//
// With a writer thread, a regular file's full room of gathered blocks is written by the thread
// while the conversion fills a second room. Its outcome is taken up before the next room goes,
// at every hand-over and at the close: a failure then ends the run as it would have ended it
// when the blocks went out, at the same step, with the blocks after the failed one given up, and
// it comes before any error or stop that the conversion met meanwhile.
class WriteGathering {
public:
    // 256 blocks: 128 KiB in one host write.
    static constexpr std::size_t GatheredBlocks = 256;
    // With a writer thread, 1024 blocks (512 KiB) in one host write: the two threads meet a
    // quarter as often, and the copy into the host's cache is as fast.
    static constexpr std::size_t ThreadedBlocks = 1024;

    WriteGathering();
    // `blocksPerHostWrite` with a writer thread or without.
    explicit WriteGathering(std::size_t blocksPerHostWrite);
    ~WriteGathering();

    WriteGathering(const WriteGathering&) = delete;
    WriteGathering& operator=(const WriteGathering&) = delete;

    // For the output channels opened from now on, with a writer thread or without; 1 is one host
    // write per block.
    void setBlocksPerHostWrite(std::size_t blocks);
    std::size_t blocksPerHostWrite() const { return m_blocksPerHostWrite; }
    // The same for a channel whose host writes go to the writer thread.
    std::size_t blocksPerThreadedWrite() const { return m_blocksPerThreadedWrite; }
    // For the output channels on regular files opened from now on: whether a writer thread
    // makes their gathered host writes.
    void setWriterThread(bool threaded) { m_threaded = threaded; }
    bool usesWriterThread() const { return m_threaded; }
    // Runs `write` for `channel` on the writer thread, which is started at the first write (or
    // here and now when no thread can be started); another channel's write still in progress is
    // taken up first.
    void startWrite(FileChannel& channel, std::function<void()> write);
    // Returns when the writer thread has no write in progress.
    void awaitWriter();
    // Whether the write in progress, if any, is `channel`'s: its outcome is still to be taken up.
    bool writesFor(const FileChannel& channel) const { return m_writing == &channel; }

    // Where the steps are marked and errors placed; without it every step is 0.
    void setErrorState(ErrorState* errors) { m_errors = errors; }
    // The step in progress, which a block written out now remembers.
    std::uint16_t stepLocation() const { return m_errors ? m_errors->location() : 0; }
    // A failed host write belongs to the step that wrote its block out.
    void reportAt(std::uint16_t location)
    {
        if (m_errors)
            m_errors->setLocation(location);
    }

    // The channels whose blocks wait for a hand-over; a channel enrols at its open and leaves
    // when it is destroyed.
    void enrol(FileChannel& channel);
    void leave(FileChannel& channel);

    // Hands every waiting block of every channel to the host, in the order of their opens; the
    // first failure is raised as its write-out would have raised it.
    void handOver();
    // Whether a write-out failed at a hand-over, which may come during a read: the error is the
    // output's then.
    bool writeOutFailed() const { return m_writeOutFailed; }
    void noteWriteOutFailed() { m_writeOutFailed = true; }

private:
    std::size_t m_blocksPerHostWrite = GatheredBlocks;
    std::size_t m_blocksPerThreadedWrite = ThreadedBlocks;
    bool m_threaded = false;
    // The writer thread, held by pointer so that this header needs no platform header.
    std::unique_ptr<BackgroundThread> m_writer;
    FileChannel* m_writing = nullptr;
    ErrorState* m_errors = nullptr;
    std::vector<FileChannel*> m_channels;
    bool m_writeOutFailed = false;
};

} // namespace tidemark
