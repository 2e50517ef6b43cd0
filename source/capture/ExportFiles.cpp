#include "capture/ExportFiles.h"

std::unique_ptr<juce::FileOutputStream> openFreshOutputFile (const juce::File& file)
{
    if (file.isDirectory())
        return nullptr;

    // A file output stream appends to what is there, so an old file would keep
    // its bytes in front of (or behind) the new data.
    if (file.existsAsFile() && ! file.deleteFile())
        return nullptr;

    auto stream = std::make_unique<juce::FileOutputStream> (file, 32768);
    if (stream->failedToOpen())
        return nullptr;

    // Still truncate: something may have recreated the file in between.
    stream->setPosition (0);
    if (stream->truncate().failed())
        return nullptr;

    return stream;
}

bool writeWholeFile (const juce::File& file, const juce::MemoryBlock& data)
{
    auto stream = openFreshOutputFile (file);
    if (stream == nullptr)
        return false;

    bool ok = stream->write (data.getData(), data.getSize());
    stream->flush();
    ok = ok && stream->getStatus().wasOk();
    stream.reset();
    ok = ok && file.getSize() == (juce::int64) data.getSize();
    if (! ok)
        file.deleteFile();
    return ok;
}

juce::String exportTimeStamp (juce::Time now)
{
    return now.formatted ("%Y%m%d-%H%M%S");
}

juce::File defaultExportFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Tolvane Trigger");
}

juce::File exportFolderFor (const juce::String& folder)
{
    if (folder.isEmpty())
        return defaultExportFolder();
    return juce::File::getCurrentWorkingDirectory().getChildFile (folder);
}

bool ensureFolder (const juce::File& dir)
{
    if (dir.isDirectory())
        return true;
    return dir.createDirectory().wasOk() && dir.isDirectory();
}
