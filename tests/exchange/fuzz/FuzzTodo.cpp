/*
 * Passes each libFuzzer input to the shared target that reads a synced task.
 */
#include "Targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    jnh::fuzz::todo(data, size);
    return 0;
}
