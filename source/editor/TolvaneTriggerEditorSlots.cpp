/*
 * Turns clicks, menu choices, dropped files and typed text into calls on the processor.
 * setupSlotInteraction wires the callbacks and needs the slot buttons to exist already. A click or
 * a menu choice leads through the file chooser to takeChosenFile, dropped files go through
 * filesDropped, and both paths end in processor.loadSample. Outside advanced mode, loading or
 * removing a sample also raises splitCheckPending. applyCommonSplit works from the processor's
 * slot states and velocity ranges, dividing the range between the first two slots or giving it
 * back whole.
 */
#include "editor/TolvaneTriggerEditor.h"

// How samples get into the slots and how a slot's range, gain and tuning are
// typed in. The slot model itself lives in the processor; everything here
// runs on the message thread and reaches the audio side through its atomics.

namespace
{
// Shared by every window of the process, so the next chooser opens where the
// last file came from.
juce::File& lastChooserFolder()
{
    // Built on the first call and handed out by reference, so takeChosenFile changes the folder by
    // assigning to the result.
    static juce::File folder = juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    return folder;
}

enum SlotMenuItem
{
    // Numbering starts at 1 because PopupMenu reports 0 when it is closed without a choice.
    chooseFile = 1,
    removeSample = 2,
    fullVelocityRange = 3,
    zeroGainAndTuning = 4
};
} // namespace

void TolvaneTriggerEditor::setupSlotInteraction()
{
    for (int i = 0; i < kNumSlots; ++i)
    {
        // The index is captured by value, since these callbacks run long after the loop variable
        // is gone.
        slotButtons[i]->onClick = [this, i] { openFileChooser (i); };
        slotButtons[i]->onRightClick = [this, i] { showSlotMenu (i); };

        const auto restrictTo = [] (juce::Label& box, int maxLength, const char* allowed)
        {
            // Double click only, and a click elsewhere keeps what was typed.
            box.setEditable (false, true, false);
            // A Label makes a new text editor for each edit, so the limits are set whenever one
            // appears, not once here. The callback keeps the allowed pointer, so pass string
            // literals or text that lives as long.
            box.onEditorShow = [&box, maxLength, allowed]
            {
                if (auto* editor = box.getCurrentTextEditor())
                    editor->setInputRestrictions (maxLength, allowed);
            };
        };
        restrictTo (velLoLabels[i], 3, "0123456789");
        restrictTo (velHiLabels[i], 3, "0123456789");
        restrictTo (gainLabels[i], 6, "0123456789.-+");
        restrictTo (tuneLabels[i], 6, "0123456789.-+");

        // Both boxes share one commit because the two ends are checked and ordered together.
        velLoLabels[i].onTextChange = [this, i] { commitVelocityRange (i); };
        velHiLabels[i].onTextChange = [this, i] { commitVelocityRange (i); };
        gainLabels[i].onTextChange = [this, i] { commitGain (i); };
        tuneLabels[i].onTextChange = [this, i] { commitTune (i); };
    }
}

//==============================================================================
void TolvaneTriggerEditor::openFileChooser (int slot)
{
    // Held in a member because launchAsync returns at once and the chooser must live until its
    // callback; opening another one replaces it.
    fileChooser = std::make_unique<juce::FileChooser> ("Elegi una muestra de bateria", lastChooserFolder(),
                                                       "*.wav;*.aif;*.aiff;*.flac;*.mp3;*.ogg");
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [this, slot] (const juce::FileChooser& chooser) { takeChosenFile (slot, chooser.getResult()); });
}

void TolvaneTriggerEditor::takeChosenFile (int slot, const juce::File& chosen)
{
    // A cancelled chooser gives an empty File. Leaving here keeps the remembered folder and the
    // slot as they were.
    if (chosen == juce::File() || ! chosen.existsAsFile())
        return;

    lastChooserFolder() = chosen.getParentDirectory();
    processor.loadSample (slot, chosen);
    // In advanced mode this assignment also clears a check that was still pending.
    splitCheckPending = ! advanced;
}

void TolvaneTriggerEditor::showSlotMenu (int slot)
{
    buildSlotMenu (slot).showMenuAsync (juce::PopupMenu::Options().withMousePosition(),
                                        [safeThis = juce::Component::SafePointer<TolvaneTriggerEditor> (this), slot] (int result)
                                        {
                                            // The menu can outlive the window; the SafePointer
                                            // turns null when the editor is deleted, and the
                                            // choice is then dropped.
                                            if (safeThis != nullptr)
                                                safeThis->slotMenuChosen (slot, result);
                                        });
}

juce::PopupMenu TolvaneTriggerEditor::buildSlotMenu (int slot) const
{
    const auto info = processor.getSlotInfo (slot);
    juce::PopupMenu menu;
    menu.addItem (chooseFile, info.loaded ? "Reemplazar por otro archivo..." : "Cargar archivo...");
    // A slot that holds an error but no sample can be cleared too.
    menu.addItem (removeSample, "Quitar muestra", info.loaded || info.error.isNotEmpty());
    menu.addItem (fullVelocityRange, "Rango de velocity completo (1-127)");
    menu.addItem (zeroGainAndTuning, "Ganancia y afinacion a cero");
    return menu;
}

void TolvaneTriggerEditor::slotMenuChosen (int slot, int itemId)
{
    switch (itemId)
    {
        case chooseFile: openFileChooser (slot); break;
        case removeSample:
            processor.clearSlot (slot);
            // A removal may leave the other sample with only its part of a split, such as 1-80.
            splitCheckPending = ! advanced;
            break;
        case fullVelocityRange: processor.setSlotVelocityRange (slot, 1, 127); break;
        case zeroGainAndTuning:
            processor.setSlotGainDb (slot, 0.0f);
            processor.setSlotTuneSemitones (slot, 0.0f);
            break;
        default: break; // dismissed
    }
}

//==============================================================================
bool TolvaneTriggerEditor::isSupportedAudioFile (const juce::String& path)
{
    // Judged by the path alone, without touching the disk. In "/kits.v2/kick" the last dot is at 5
    // and the last slash at 8, so there is no extension; "/kits/KICK.WAV" passes because case is
    // ignored.
    const int dot = path.lastIndexOfChar ('.');
    // A dot inside a folder name is no extension.
    if (dot < 0 || dot < path.lastIndexOfAnyOf ("/\\"))
        return false;

    const auto extension = path.substring (dot);
    for (const char* supported : { ".wav", ".aif", ".aiff", ".flac", ".mp3", ".ogg" })
        if (extension.equalsIgnoreCase (supported))
            return true;
    return false;
}

bool TolvaneTriggerEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    // One usable file is enough to accept a mixed drag; filesDropped leaves out the rest.
    for (const auto& path : files)
        if (isSupportedAudioFile (path))
            return true;
    return false;
}

void TolvaneTriggerEditor::filesDropped (const juce::StringArray& files, int x, int y)
{
    juce::StringArray supported;
    for (const auto& path : files)
        if (isSupportedAudioFile (path))
            supported.add (path);
    if (supported.isEmpty())
        return;

    // Only the slots the window shows take files.
    const int visibleSlots = advanced ? kNumSlots : 2;

    int start = -1;
    for (int i = 0; i < visibleSlots; ++i)
        if (slotButtons[i]->getBounds().contains (x, y))
            start = i;

    if (start < 0)
    {
        start = 0;
        for (int i = 0; i < visibleSlots; ++i)
        {
            const auto info = processor.getSlotInfo (i);
            // A slot still loading counts as taken, so a second drop soon after the first does not
            // land on it. With no free slot, start stays 0.
            if (! info.loaded && ! info.loading)
            {
                start = i;
                break;
            }
        }
    }

    // Files fill the slots in order and wrap round, at most one per slot. With two visible slots,
    // three files dropped on slot 1 put the first in slot 1 and the second in slot 0; the third is
    // ignored.
    for (int k = 0; k < juce::jmin (supported.size(), visibleSlots); ++k)
        processor.loadSample ((start + k) % visibleSlots, juce::File (supported[k]));

    splitCheckPending = ! advanced;
}

//==============================================================================
void TolvaneTriggerEditor::commitVelocityRange (int slot)
{
    // Empty text reads as 0, which opens that end: low becomes 1 and high becomes 127. Typing 100
    // and 40 stores 40-100, and a low of 200 is held at 127.
    int lo = velLoLabels[slot].getText().getIntValue();
    int hi = velHiLabels[slot].getText().getIntValue();
    if (hi <= 0 || hi > 127)
        hi = 127;
    if (lo <= 0)
        lo = 1;
    else if (lo >= 128)
        lo = 127;

    // A low value typed above the high one swaps them.
    processor.setSlotVelocityRange (slot, juce::jmin (lo, hi), juce::jmax (lo, hi));
}

void TolvaneTriggerEditor::commitGain (int slot)
{
    processor.setSlotGainDb (slot, (float) gainLabels[slot].getText().getDoubleValue());
    // Shows what the processor now holds, to one decimal. Without dontSendNotification, the new
    // text could fire onTextChange and commit again from the rounded value.
    gainLabels[slot].setText (juce::String (processor.slotGainDb[(size_t) slot].load(), 1), juce::dontSendNotification);
}

void TolvaneTriggerEditor::commitTune (int slot)
{
    // Clearing the box sets the tuning to 0, since empty text reads as 0.
    processor.setSlotTuneSemitones (slot, (float) tuneLabels[slot].getText().getDoubleValue());
    tuneLabels[slot].setText (juce::String (processor.slotTuneSemitones[(size_t) slot].load(), 1),
                              juce::dontSendNotification);
}

//==============================================================================
void TolvaneTriggerEditor::applyCommonSplit()
{
    std::array<SlotInfo, kNumSlots> info;
    for (int i = 0; i < kNumSlots; ++i)
        info[(size_t) i] = processor.getSlotInfo (i);

    // A sample in any later slot, even one still loading, means the layout is no longer a plain
    // pair.
    for (int i = 2; i < kNumSlots; ++i)
        if (info[(size_t) i].loaded || info[(size_t) i].loading)
            return;
    // Until a load ends it is not known whether that slot will hold a sample, so nothing is
    // decided yet.
    if (info[0].loading || info[1].loading)
        return;

    const auto rangeIs = [this] (size_t slot, int lo, int hi)
    { return processor.slotVelLo[slot].load() == lo && processor.slotVelHi[slot].load() == hi; };

    // Only the exact patterns the split itself makes are touched, so a range
    // set by hand is never overwritten.
    if (info[0].loaded && processor.slotVelLo[0].load() == 1)
    {
        // Velocity 80 goes to slot 0 and 81 to slot 1, with no gap or overlap. The new ranges no
        // longer match this test, so a repeated call changes nothing.
        if (info[1].loaded && rangeIs (0, 1, 127) && rangeIs (1, 1, 127))
        {
            processor.setSlotVelocityRange (0, 1, 80);
            processor.setSlotVelocityRange (1, 81, 127);
        }
        else if (! info[1].loaded && rangeIs (0, 1, 80))
        {
            // Slot 1 is empty, so slot 0 takes back 81-127, which would otherwise stay silent.
            processor.setSlotVelocityRange (0, 1, 127);
        }
    }
    else if (! info[0].loaded && info[1].loaded && rangeIs (1, 81, 127))
    {
        // The mirror case: slot 0 is empty and slot 1 takes back 1-80.
        processor.setSlotVelocityRange (1, 1, 127);
    }
}
