#pragma once

#include "conversion/BasicRecordScanner.h"

#include <string>
#include <vector>

namespace tidemark::test {

// Every kernel of the BASIC scanner that this processor runs, the scalar one first, so that a
// check holds each of them to the same cases.
inline std::vector<ScanKernel> kernelsHere()
{
    std::vector<ScanKernel> kernels;
    for (ScanKernel kernel : {ScanKernel::Scalar, ScanKernel::Sse2, ScanKernel::Avx2}) {
        if (BasicRecordScanner::runsHere(kernel))
            kernels.push_back(kernel);
    }
    return kernels;
}

inline std::string kernelName(ScanKernel kernel)
{
    switch (kernel) {
    case ScanKernel::Scalar:
        return "scalar";
    case ScanKernel::Sse2:
        return "SSE2";
    case ScanKernel::Avx2:
        return "AVX2";
    }
    return "?";
}

} // namespace tidemark::test
