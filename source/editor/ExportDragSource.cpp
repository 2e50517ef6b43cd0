#include "editor/ExportDragSource.h"

void ExportDragSource::mouseDrag (const juce::MouseEvent& e)
{
    // A click on the text is not a drag; one drag at a time.
    if (dragging || e.getDistanceFromDragStart() < 6 || exportedFile == nullptr)
        return;

    const auto file = exportedFile();
    if (file == juce::File() || ! file.exists())
        return;

    dragging = true;
    if (! juce::DragAndDropContainer::performExternalDragDropOfFiles ({ dragName (file) }, false, e.eventComponent,
                                                                      [this] { dragging = false; }))
        dragging = false;
}

juce::String ExportDragSource::dragName (const juce::File& file)
{
#if JUCE_LINUX || JUCE_BSD
    // The framework passes a URI through as it is and would otherwise put
    // "file://" before the raw path; a path with a space ("Tolvane Trigger"
    // in the documents folder) is no valid URI without its escapes.
    return juce::URL (file).toString (false);
#else
    return file.getFullPathName();
#endif
}
