#include "support/LayoutFuzzCheck.h"

#include <cstdio>
#include <cstdlib>

// libFuzzer entry point: the record loop over random layouts, fast path against general path,
// lenient against strict, and the layout file read back.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string failure = tidemark::test::checkLayoutPaths({data, size});
    if (!failure.empty()) {
        std::fprintf(stderr, "invariant broken: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
