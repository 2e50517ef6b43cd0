/*
 * Checks how samples get into the slots and how the slots are edited: by dropped files, the slot
 * menu, the file chooser and the value boxes. The tests call the editor's handlers directly and
 * then read the slot data back from the processor. Loads run in the background, so settle() has to
 * come between a drop and any check of its result. The processor counts slots from 0, while the
 * fixture's helpers take the numbers from 1 that the component IDs use.
 */
#include "EditorTestSupport.h"

#include "common/Signals.h"
#include "plugin/SlotFixture.h"

using gui::EditorTest;

namespace
{
// Runs the timer callback synchronously through the public juce::Timer interface, so no message
// loop is needed.
void tick (TolvaneTriggerEditor& editor)
{
    static_cast<juce::Timer&> (editor).timerCallback();
}

// A plain copy of what the tests need from a menu item, independent of the menu's lifetime.
struct MenuItemState
{
    juce::String text;
    bool enabled;
};

std::vector<MenuItemState> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<MenuItemState> items;
    // The iterator does not start on an item: next() has to succeed before getItem() may be
    // called.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.push_back ({ it.getItem().text, it.getItem().isEnabled });
    return items;
}
} // namespace

class EditorSlots : public EditorTest
{
protected:
    testsignals::TempFolder tmp;

    void SetUp() override
    {
        EditorTest::SetUp();
        // Prepared at 48000 Hz, the same rate as the files that wav() writes.
        processor->prepareToPlay (48000.0, 480);
    }

    // Writes the file on each call and returns its path. The slot later shows the name without its
    // extension, so a.wav is found as "a".
    juce::String wav (const juce::String& name)
    {
        return writeConstantWav (tmp.dir.getChildFile (name), 1, 480, 0.25f, 48000.0).getFullPathName();
    }

    // Uses the current layout, so the mode has to be set before this is called for one of the
    // slots 3 to 8.
    juce::Point<int> centreOfSlot (int slotNumber) const
    {
        return find ("slot" + juce::String (slotNumber))->getBounds().getCentre();
    }

    // Lets the background loads finish (with a deadline), then one tick.
    void settle()
    {
        // ASSERT returns only from this helper. If the loads do not finish, the tick is skipped
        // but the calling test goes on.
        ASSERT_TRUE (settleLoads (*processor));
        tick (*editor);
    }

    juce::String nameIn (int slotNumber) const { return processor->getSlotInfo (slotNumber - 1).name; }

    // Low and high velocity, read straight from the processor and not from the boxes, so it shows
    // what was really stored.
    std::pair<int, int> rangeOf (int slotNumber) const
    {
        const auto i = (size_t) (slotNumber - 1);
        return { processor->slotVelLo[i].load(), processor->slotVelHi[i].load() };
    }

    // Double click, type, click elsewhere: as a user types into a value box.
    void type (const juce::String& id, const juce::String& text)
    {
        auto& box = control<juce::Label> (id);
        box.showEditor();
        auto* field = box.getCurrentTextEditor();
        ASSERT_NE (field, nullptr) << id;
        // Selects the old text so that the insertion replaces it.
        field->selectAll();
        // insertTextAtCaret passes the text through the field's input filter, as typing does,
        // whereas setText would bypass it. The digit limit and the rejected letters depend on
        // this.
        field->insertTextAtCaret (text);
        // false keeps the typed text and commits it, where true would discard it.
        box.hideEditor (false);
    }

    void dropOnSlot (int slotNumber, const juce::StringArray& files)
    {
        const auto at = centreOfSlot (slotNumber);
        editor->filesDropped (files, at.x, at.y);
    }
};

TEST_F (EditorSlots, OnlyAudioFilesByTheirExtensionAreTakenAndCaseDoesNotMatter)
{
    struct Case
    {
        const char* path;
        bool supported;
    };
    // Only the part after the last dot of the file name counts: kick.wav.bak is a bak file, and
    // folder.wav/take has no extension because the dot belongs to the folder.
    const Case cases[] = {
        { "/music/kick.WAV", true },    { "/music/snare.aif", true },  { "/music/tom.AIFF", true },
        { "/music/hat.flac", true },    { "/music/ride.mp3", true },   { "/music/crash.Ogg", true },
        { "/music/notes.txt", false },  { "/music/folder.wav/take", false }, { "/music/kick", false },
        { "/music/kick.wav.bak", false }, { "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (TolvaneTriggerEditor::isSupportedAudioFile (c.path), c.supported) << c.path;

    // One supported file among the dragged ones is enough to accept the drag; the others are
    // sorted out when dropped.
    EXPECT_TRUE (editor->isInterestedInFileDrag ({ "/music/notes.txt", "/music/kick.WAV" }));
    EXPECT_FALSE (editor->isInterestedInFileDrag ({ "/music/notes.txt", "/music/folder.wav/take" }));

    // A drop of unsupported files only does nothing.
    editor->filesDropped ({ tmp.dir.getChildFile ("notes.txt").getFullPathName() }, 0, 0);
    // loading is checked as well as loaded, so a load that had only just been started would also
    // be noticed.
    for (int i = 0; i < kNumSlots; ++i)
        EXPECT_FALSE (processor->getSlotInfo (i).loading || processor->getSlotInfo (i).loaded);
}

TEST_F (EditorSlots, ThreeFilesDroppedOnSlot7WrapAroundToSlot1)
{
    editor->setAdvanced (true);
    // The text file is skipped without using up a slot: a goes to 7, b to 8, and c continues at 1.
    // The skipped file need not exist, since its extension already rules it out.
    dropOnSlot (7, { wav ("a.wav"), tmp.dir.getChildFile ("skip.txt").getFullPathName(), wav ("b.wav"), wav ("c.wav") });
    settle();
    EXPECT_EQ (nameIn (7), "a");
    EXPECT_EQ (nameIn (8), "b");
    EXPECT_EQ (nameIn (1), "c");
    for (const int n : { 2, 3, 4, 5, 6 })
        EXPECT_FALSE (processor->getSlotInfo (n - 1).loaded) << n;
}

TEST_F (EditorSlots, FilesDroppedOffTheSlotsInCommonModeStartAtTheFirstFreeSlot)
{
    dropOnSlot (1, { wav ("first.wav") });
    settle();
    ASSERT_EQ (nameIn (1), "first");

    // The point 5, 5 is not on a slot, so filling starts at the first free one. Slot 1 is taken,
    // so a goes to 2 and b wraps round to 1, replacing "first". With two visible slots, c, d and e
    // have nowhere to go.
    editor->filesDropped ({ wav ("a.wav"), wav ("b.wav"), wav ("c.wav"), wav ("d.wav"), wav ("e.wav") }, 5, 5);
    settle();
    EXPECT_EQ (nameIn (2), "a");
    EXPECT_EQ (nameIn (1), "b");
    for (int n = 3; n <= 8; ++n)
        EXPECT_FALSE (processor->getSlotInfo (n - 1).loaded) << "only the two visible slots take files";
}

// A single sample answers to all velocities. The second one divides the range at 80, and removing
// it gives slot 1 the full range back.
TEST_F (EditorSlots, CommonModeSplitsSlots1And2AndUndoesItWhenSlot2IsRemoved)
{
    dropOnSlot (1, { wav ("soft.wav") });
    settle();
    EXPECT_EQ (rangeOf (1), std::make_pair (1, 127));

    dropOnSlot (2, { wav ("hard.wav") });
    settle();
    EXPECT_EQ (rangeOf (1), std::make_pair (1, 80));
    EXPECT_EQ (rangeOf (2), std::make_pair (81, 127));

    // The first argument is the slot index from 0, the second the number of the menu item.
    editor->slotMenuChosen (1, 2); // "Quitar muestra" on slot 2
    settle();
    EXPECT_FALSE (processor->getSlotInfo (1).loaded);
    EXPECT_EQ (rangeOf (1), std::make_pair (1, 127));
}

TEST_F (EditorSlots, ARangeSetByHandIsLeftAlone)
{
    dropOnSlot (1, { wav ("soft.wav") });
    settle();
    // An upper limit of 100 instead of the default 127 marks the range as changed by hand. The
    // split is then left out for both slots, so slot 2 keeps 1 to 127.
    processor->setSlotVelocityRange (0, 1, 100);
    dropOnSlot (2, { wav ("hard.wav") });
    settle();
    EXPECT_EQ (rangeOf (1), std::make_pair (1, 100));
    EXPECT_EQ (rangeOf (2), std::make_pair (1, 127));
}

// Slot 4 is filled in advanced mode and hidden afterwards, but it still counts as in use and so
// prevents the split.
TEST_F (EditorSlots, NoSplitWhileAFurtherSlotIsInUse)
{
    editor->setAdvanced (true);
    dropOnSlot (4, { wav ("extra.wav") });
    settle();
    editor->setAdvanced (false);
    dropOnSlot (1, { wav ("soft.wav") });
    settle();
    dropOnSlot (2, { wav ("hard.wav") });
    settle();
    EXPECT_EQ (rangeOf (1), std::make_pair (1, 127));
    EXPECT_EQ (rangeOf (2), std::make_pair (1, 127));
}

TEST_F (EditorSlots, ValueBoxesClampWhatIsTypedAndStoreIt)
{
    editor->setAdvanced (true);
    // 200 is limited to 127, the highest MIDI velocity.
    type ("slot3.velHi", "200");
    EXPECT_EQ (rangeOf (3), std::make_pair (1, 127));

    type ("slot3.velHi", "60");
    // The high value is 60 at this point, so a low value of 90 would turn the range upside down.
    // The two are swapped and stored as 60 to 90.
    type ("slot3.velLo", "90");
    EXPECT_EQ (rangeOf (3), std::make_pair (60, 90)) << "a low value above the high one swaps them";

    // At most three digits get into a velocity box.
    type ("slot4.velHi", "1234");
    // The fourth digit is refused while typing, which leaves 123. Had 1234 been accepted and then
    // limited, the result would be 127.
    EXPECT_EQ (rangeOf (4), std::make_pair (1, 123));

    type ("slot3.gain", "15");
    EXPECT_FLOAT_EQ (processor->slotGainDb[2].load(), 12.0f);
    // Read before any tick, so this is the text left by committing the limited value.
    EXPECT_EQ (control<juce::Label> ("slot3.gain").getText(), "12.0");
    type ("slot3.tune", "-30");
    EXPECT_FLOAT_EQ (processor->slotTuneSemitones[2].load(), -12.0f);

    // Letters never get in; text without a number counts as 0.
    type ("slot3.gain", "abc");
    EXPECT_FLOAT_EQ (processor->slotGainDb[2].load(), 0.0f);
    // Empty text counts as 0, which is below the lowest velocity and becomes 1, so the range ends
    // up as it was.
    type ("slot5.velLo", "");
    EXPECT_EQ (rangeOf (5), std::make_pair (1, 127));
}

// Checks the menu for an empty slot, a loaded one and one whose load failed, and then the effect
// of the items.
TEST_F (EditorSlots, SlotMenuItemsAndTheirEnabledStates)
{
    auto items = itemsOf (editor->buildSlotMenu (0));
    ASSERT_EQ (items.size(), 4u);
    EXPECT_EQ (items[0].text, "Cargar archivo...");
    EXPECT_EQ (items[1].text, "Quitar muestra");
    EXPECT_FALSE (items[1].enabled) << "nothing to remove in an empty slot";
    EXPECT_EQ (items[2].text, "Rango de velocity completo (1-127)");
    EXPECT_EQ (items[3].text, "Ganancia y afinacion a cero");
    EXPECT_TRUE (items[0].enabled && items[2].enabled && items[3].enabled);

    // Choosing it anyway on an empty slot does no harm.
    editor->slotMenuChosen (0, 2);
    EXPECT_FALSE (processor->getSlotInfo (0).loaded);

    dropOnSlot (1, { wav ("kick.wav") });
    settle();
    items = itemsOf (editor->buildSlotMenu (0));
    EXPECT_EQ (items[0].text, "Reemplazar por otro archivo...");
    EXPECT_TRUE (items[1].enabled);

    // A file that fails to load leaves its error, and the item removes it too.
    tmp.dir.getChildFile ("broken.wav").replaceWithText ("not audio");
    // Slot 3 can only be reached by a drop in advanced mode.
    editor->setAdvanced (true);
    dropOnSlot (3, { tmp.dir.getChildFile ("broken.wav").getFullPathName() });
    settle();
    ASSERT_TRUE (processor->getSlotInfo (2).error.isNotEmpty());
    // The slot has no sample, but the remaining error is enough to enable the item, so the user
    // can clear it.
    EXPECT_TRUE (itemsOf (editor->buildSlotMenu (2))[1].enabled);
    editor->slotMenuChosen (2, 2);
    EXPECT_TRUE (processor->getSlotInfo (2).error.isEmpty());

    // All three settings are moved off their defaults first, so that each reset below has
    // something to undo.
    processor->setSlotVelocityRange (0, 30, 40);
    processor->setSlotGainDb (0, -6.0f);
    processor->setSlotTuneSemitones (0, 3.0f);
    editor->slotMenuChosen (0, 3);
    EXPECT_EQ (rangeOf (1), std::make_pair (1, 127));
    editor->slotMenuChosen (0, 4);
    EXPECT_FLOAT_EQ (processor->slotGainDb[0].load(), 0.0f);
    EXPECT_FLOAT_EQ (processor->slotTuneSemitones[0].load(), 0.0f);
    editor->slotMenuChosen (0, 0); // dismissed
}

TEST_F (EditorSlots, AChosenFileLoadsAndAFolderOrMissingFileIsIgnored)
{
    // A folder, a missing file and an empty juce::File, which is what a cancelled chooser returns,
    // must all be turned down before a load is started.
    editor->takeChosenFile (0, tmp.dir);
    editor->takeChosenFile (0, tmp.dir.getChildFile ("missing.wav"));
    editor->takeChosenFile (0, {});
    EXPECT_FALSE (processor->getSlotInfo (0).loading);

    // Index 1 is slot 2, hence nameIn (2) below.
    editor->takeChosenFile (1, juce::File (wav ("chosen.wav")));
    settle();
    EXPECT_EQ (nameIn (2), "chosen");
}
