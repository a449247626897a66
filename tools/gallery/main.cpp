// corvalune-gallery: renders every widget in its states onto one PNG.
//
//   corvalune-gallery OUTPUT.png

#include "GallerySheet.h"

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: corvalune-gallery OUTPUT.png\n";
        // Exit code 2 for a wrong argument count; 1 below when the file cannot be written.
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;

    const auto image = GallerySheet().render();
    const auto target = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    // FileOutputStream writes after the end of a file that already exists, so the old file is
    // deleted first.
    target.deleteFile();

    juce::FileOutputStream stream (target);
    juce::PNGImageFormat png;

    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
    {
        std::cerr << "corvalune-gallery: cannot write " << target.getFullPathName() << "\n";
        return 1;
    }

    return 0;
}
