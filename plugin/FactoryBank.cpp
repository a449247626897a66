/*
 * Writes each built-in preset resource into the folder under its stored file name and counts how
 * many were written. A name already taken by a file or a link is skipped, and each write goes
 * through replaceFileContent.
 */
#include "FactoryBank.h"

#include "PresetLibrary.h"

#include <FactoryPresetData.h>

namespace corvalune
{
int numFactoryPresets()
{
    return FactoryPresetData::namedResourceListSize;
}

int writeFactoryPresets (const juce::File& folder)
{
    int written = 0;

    for (int i = 0; i < FactoryPresetData::namedResourceListSize; ++i)
    {
        int size = 0;
        const auto* data = FactoryPresetData::getNamedResource (FactoryPresetData::namedResourceList[i], size);
        const auto target = folder.getChildFile (juce::String::fromUTF8 (FactoryPresetData::originalFilenames[i]));

        // A resource with no data is skipped. The link check also skips a link whose target is
        // gone.
        if (data == nullptr || target.exists() || target.isSymbolicLink())
            continue;

        // A write that fails is not counted.
        if (replaceFileContent (target, data, (size_t) size))
            ++written;
    }

    return written;
}
} // namespace corvalune
