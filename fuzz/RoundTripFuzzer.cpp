#include "support/RoundTripFuzzCheck.h"

#include <cstdio>
#include <cstdlib>

// libFuzzer entry point: the CSV reader against a model of RFC 4180, and the fixed-width file it
// writes back to CSV and forward again.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string failure = tidemark::test::checkRoundTrip({data, size});
    if (!failure.empty()) {
        std::fprintf(stderr, "invariant broken: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
