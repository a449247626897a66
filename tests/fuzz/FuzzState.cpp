// Arbitrary bytes as a host state block.

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (size_t) std::numeric_limits<int>::max())
        return 0;

    auto& p = fuzzsupport::processor();
    const auto before = fuzzsupport::values (p);
    p.setStateInformation (data, (int) size);
    const auto restored = fuzzsupport::values (p);

    // Clearing the engines dominates a run, so audio goes through them only
    // when the values changed.
    if (restored != before)
        fuzzsupport::processSomeAudio (p);

    // Whatever was restored, the state the plug-in writes back restores the
    // same values.
    juce::MemoryBlock state;
    p.getStateInformation (state);
    p.setStateInformation (state.getData(), (int) state.getSize());
    if (fuzzsupport::values (p) != restored)
        fuzzsupport::fail ("the plug-in's own state did not restore its values");

    return 0;
}
