#include "SafeFile.h"

#include "Interruption.h"
#include "SafeFileSystem.h"

namespace tolvane::render
{
namespace
{
juce::String cannotWrite (const juce::File& target, const juce::String& why)
{
    return "cannot write " + target.getFullPathName() + ": " + why;
}
} // namespace

bool checkWritable (const juce::File& target, juce::String& error)
{
    const auto folder = target.getParentDirectory();
    if (! folder.isDirectory())
        error = cannotWrite (target, "the folder " + folder.getFullPathName() + " does not exist");
    else if (target.isDirectory())
        error = cannotWrite (target, "it is a folder");
    else if (! mayCreateFilesIn (folder))
        error = cannotWrite (target, "the folder " + folder.getFullPathName() + " may not be written");
    return error.isEmpty();
}

bool writeSafely (const juce::File& target, const std::function<bool (const juce::File&)>& write, juce::String& error)
{
    if (! checkWritable (target, error))
        return false;

    // Deletes the temporary file on every way out but the rename; an
    // interruption, which skips the destructors, deletes it through the
    // watch, which outlives it.
    RemovedOnInterruption watch;
    const juce::TemporaryFile temp (target, juce::TemporaryFile::useHiddenFile);
    const auto& tmp = temp.getFile();
    watch.watch (tmp);

    if (! write (tmp) || ! tmp.existsAsFile())
    {
        error = cannotWrite (target, "writing it failed");
        return false;
    }
    // Until the data has reached the disk, the rename could publish a file
    // whose blocks are still missing after a power cut.
    juce::String why;
    if (! syncToDisk (tmp, why))
    {
        error = cannotWrite (target, "cannot flush it to the disk: " + why);
        return false;
    }
    if (! replaceFile (tmp, target, why))
    {
        error = cannotWrite (target, why);
        return false;
    }
    syncFolderToDisk (target.getParentDirectory());
    return true;
}

bool writeSafely (const juce::File& target, const juce::MemoryBlock& bytes, juce::String& error)
{
    return writeSafely (target, [&bytes] (const juce::File& tmp)
    {
        juce::FileOutputStream out (tmp);
        if (! out.openedOk())
            return false;
        // An empty block (a run that sent no MIDI writes an empty events
        // file) has no data pointer, which the stream must not be handed.
        if (bytes.getSize() > 0 && ! out.write (bytes.getData(), bytes.getSize()))
            return false;
        out.flush();
        return out.getStatus().wasOk();
    }, error);
}
} // namespace tolvane::render
