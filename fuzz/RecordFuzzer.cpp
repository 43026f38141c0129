#include "support/FuzzChecks.h"

#include <cstdio>
#include <cstdlib>

// libFuzzer entry point: the record loop's fast path, by every scanner kernel, against its
// general path.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string failure = tidemark::test::checkRecordPaths({data, size});
    if (!failure.empty()) {
        std::fprintf(stderr, "invariant broken: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
