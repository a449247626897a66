// corvalune-artwork: writes the editor's background picture as an RGB PNG.
//
//   corvalune-artwork OUTPUT.png

#include "BackgroundArtwork.h"

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: corvalune-artwork OUTPUT.png\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;

    const auto image = BackgroundArtwork::render();
    const juce::File target = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);

    // Written beside the target first, so a failed run leaves the old picture.
    juce::TemporaryFile temporary (target);
    {
        juce::FileOutputStream stream (temporary.getFile());
        juce::PNGImageFormat png;

        if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
        {
            std::cerr << "corvalune-artwork: cannot write " << target.getFullPathName() << "\n";
            return 1;
        }
    }

    if (! temporary.overwriteTargetFileWithTemporary())
    {
        std::cerr << "corvalune-artwork: cannot replace " << target.getFullPathName() << "\n";
        return 1;
    }

    return 0;
}
