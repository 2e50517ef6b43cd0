/*
 * Exercises how the processor saves and restores its state. States come from a processor's own
 * save, from XML written by hand or from damaged bytes, and go in through setStateInformation as a
 * host would send them. The results are read from the live processor or from a fresh save decoded
 * back to XML. Restoring only asks for the sample loads, so a test that looks at loaded flags or
 * errors first runs settleLoads, which plays the message thread's part. Most checks compare two
 * processors, or a processor with the values it was given beforehand.
 */
#include "plugin/SlotFixture.h"

#include <map>

using testsignals::TempFolder;

namespace
{
// Turns XML text into the binary block a host would hand back: a four-byte marker, a length and
// the text, as copyXmlToBinary writes them.
juce::MemoryBlock wrap (const juce::String& xmlText)
{
    juce::MemoryBlock out;
    const auto xml = juce::parseXML (xmlText);
    // Text that does not parse leaves the block empty, so a typing slip in a test's XML becomes a
    // restore of zero bytes and not a crash here. Tests therefore need a check that the state was
    // really taken.
    if (xml != nullptr)
        juce::AudioProcessor::copyXmlToBinary (*xml, out);
    return out;
}

// Comes back without waiting for the sample files the state names. Call settleLoads before looking
// at a slot's loaded flag or error.
void restore (TolvaneTriggerProcessor& p, const juce::MemoryBlock& b) { p.setStateInformation (b.getData(), (int) b.getSize()); }

juce::MemoryBlock save (TolvaneTriggerProcessor& p)
{
    juce::MemoryBlock b;
    p.getStateInformation (b);
    return b;
}

// The parameters the host heard of, by index.
struct ParameterChangeListener : juce::AudioProcessorListener
{
    // A set, so a parameter reported several times counts once. Tests can ask whether a parameter
    // was reported, but not how often.
    std::set<int> changed;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { changed.insert (index); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};

// Decodes what the processor really saves, so a check on the result covers the binary wrapping as
// well as the XML. The pointer is null when the block cannot be decoded, and the caller owns the
// tree: pointers to its children die with it.
std::unique_ptr<juce::XmlElement> savedXml (TolvaneTriggerProcessor& p)
{
    const auto b = save (p);
    return juce::AudioProcessor::getXmlFromBinary (b.getData(), (int) b.getSize());
}
} // namespace

// Pins the order and names of the saved XML, since projects already on disk depend on them.
// Changing an expectation here means changing the format.
TEST (State, LayoutOfASavedState)
{
    ProcessorHarness h;
    auto& p = *h.proc;
    FingerprintSnapshot f;
    f.values[0] = 0.5f;
    // Has more than six decimals, so the saved text shows the rounding: 0.123456789 is written as
    // 0.123457, while 0.5 is padded to 0.500000.
    f.values[11] = 0.123456789f;
    f.hits = 24;
    f.has = true;
    p.setFingerprint (f);
    // Neither number is the default limit (1 and 127), so finding them at child 2 below shows that
    // a slot's place in the list matches its number.
    p.setSlotVelocityRange (2, 30, 90);

    const auto xml = savedXml (p);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMETERS");
    EXPECT_EQ (xml->getStringAttribute ("uiAdvanced"), "0");

    // The PARAM children first, then the slots, then the fingerprint.
    const int n = xml->getNumChildElements();
    // Stops the test on a wrong count, because the fixed indices below (0 to 31 for parameters, 32
    // for the slots, 33 for the fingerprint) would otherwise point at the wrong element or at
    // none.
    ASSERT_EQ (n, 32 + 2);
    // Sets, because the order among the PARAM elements is left open. A parameter written twice in
    // place of another still fails: the set of ids would then lack one.
    std::set<juce::String> ids, expected;
    for (int i = 0; i < 32; ++i)
    {
        EXPECT_EQ (xml->getChildElement (i)->getTagName(), "PARAM");
        ids.insert (xml->getChildElement (i)->getStringAttribute ("id"));
        expected.insert (ParamIds::all[i]);
    }
    EXPECT_EQ (ids, expected);
    const auto* samples = xml->getChildElement (32);
    EXPECT_EQ (samples->getTagName(), "TRIGGER_SAMPLES");
    ASSERT_EQ (samples->getNumChildElements(), 8);
    const auto* slot2 = samples->getChildElement (2);
    // The position of the attributes is held too: the slot number comes first and the tune sixth.
    EXPECT_EQ (slot2->getAttributeName (0), "slot");
    EXPECT_EQ (slot2->getAttributeName (5), "tune");
    EXPECT_EQ (slot2->getStringAttribute ("lo"), "30");
    EXPECT_EQ (slot2->getStringAttribute ("hi"), "90");

    const auto* fp = xml->getChildElement (33);
    EXPECT_EQ (fp->getTagName(), "TRIGGER_FINGERPRINT");
    EXPECT_EQ (fp->getStringAttribute ("values"),
               "0.500000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.123457");
    EXPECT_EQ (fp->getStringAttribute ("hits"), "24");

    // Without a fingerprint there is no element for it.
    f.has = false;
    p.setFingerprint (f);
    EXPECT_EQ (savedXml (p)->getChildByName ("TRIGGER_FINGERPRINT"), nullptr);
}

// Each row of the table is a state body with the check that belongs to it. The loop at the end
// gives each row a processor of its own, so nothing restored by one row can reach the next.
TEST (State, HandWrittenStates)
{
    TempFolder tmp;
    const auto present = writeConstantWav (tmp.dir.getChildFile ("here.wav"), 1, 480, 0.1f, 48000.0);
    // Only the path is built. No file is written there, so the slot that names it must end with an
    // error.
    const auto moved = tmp.dir.getChildFile ("moved away.wav").getFullPathName();
    const juce::String twelve = "1,0,0,0,0,0,0,0,0,0,0,0";

    struct Case
    {
        const char* what;
        juce::String body; // inside <PARAMETERS>
        // Runs straight after the restore, with loads possibly still under way. A fatal assertion
        // inside it leaves only this function, and the loop goes on with the next row.
        std::function<void (TolvaneTriggerProcessor&)> check;
    };

    // Slot values are brought into range, not refused: a gain of 40 becomes 12, a tune of -20
    // becomes -12, and 90 to 30 is turned round to 30 to 90. Something that is no number, such as
    // a gain of nan, reads as 0.
    const std::vector<Case> cases = {
        { "swapped range", "<TRIGGER_SAMPLES><SAMPLE slot=\"1\" lo=\"90\" hi=\"30\"/></TRIGGER_SAMPLES>",
          [] (auto& p) { EXPECT_EQ (p.slotVelLo[1].load(), 30); EXPECT_EQ (p.slotVelHi[1].load(), 90); } },
        { "gain and tune clamped", "<TRIGGER_SAMPLES><SAMPLE slot=\"2\" gain=\"40\" tune=\"-20\"/></TRIGGER_SAMPLES>",
          [] (auto& p) { EXPECT_EQ (p.slotGainDb[2].load(), 12.0f); EXPECT_EQ (p.slotTuneSemitones[2].load(), -12.0f); } },
        { "range out of bounds", "<TRIGGER_SAMPLES><SAMPLE slot=\"3\" lo=\"-4\" hi=\"300\"/></TRIGGER_SAMPLES>",
          [] (auto& p) { EXPECT_EQ (p.slotVelLo[3].load(), 1); EXPECT_EQ (p.slotVelHi[3].load(), 127); } },
        { "absurd numbers", "<TRIGGER_SAMPLES><SAMPLE slot=\"4\" gain=\"nan\" tune=\"1e308\" lo=\"1e308\"/></TRIGGER_SAMPLES>",
          [] (auto& p) { EXPECT_EQ (p.slotGainDb[4].load(), 0.0f); EXPECT_EQ (p.slotTuneSemitones[4].load(), 12.0f); } },
        { "slot 8 and a slot without number are skipped",
          "<TRIGGER_SAMPLES><SAMPLE slot=\"8\" lo=\"50\"/><SAMPLE lo=\"60\"/><SAMPLE slot=\"-1\" lo=\"70\"/></TRIGGER_SAMPLES>",
          [] (auto& p)
          {
              // Slot 0 still has the 10 given before the restore, and the others have their
              // default of 1. Each bad entry would leave its own trace: slot 8 clamped to 7 would
              // show 50 there, while a missing number or -1 taken as 0 would show 60 or 70 in slot
              // 0.
              for (int s = 0; s < kNumSlots; ++s)
                  EXPECT_EQ (p.slotVelLo[(size_t) s].load(), s == 0 ? 10 : 1) << s;
          } },
        { "eleven fingerprint values are ignored",
          "<TRIGGER_FINGERPRINT values=\"1,0,0,0,0,0,0,0,0,0,0\" hits=\"3\"/>",
          [] (auto& p) { EXPECT_FALSE (p.getFingerprint().has); EXPECT_EQ (p.getFingerprint().hits, 0); } },
        { "twelve values are taken, non-numbers read as 0",
          "<TRIGGER_FINGERPRINT values=\"0.5,x,0,0,0,0,0,0,0,0,0,nan\" hits=\"7\"/>",
          [] (auto& p)
          {
              // One snapshot serves the checks below. The x and the nan become 0 in their own
              // places, so the values after them do not shift and the count remains twelve.
              const auto f = p.getFingerprint();
              EXPECT_TRUE (f.has);
              EXPECT_EQ (f.hits, 7);
              EXPECT_EQ (f.values[0], 0.5f);
              EXPECT_EQ (f.values[1], 0.0f);
              EXPECT_EQ (f.values[11], 0.0f);
          } },
        { "a moved file is not loaded, and its slot keeps the path with the error",
          "<TRIGGER_SAMPLES><SAMPLE slot=\"0\" path=\"" + moved + "\" lo=\"20\"/><SAMPLE slot=\"5\" path=\""
              + present.getFullPathName() + "\"/></TRIGGER_SAMPLES>",
          [present, moved] (auto& p)
          {
              // This row is the one that depends on finished loads: before that, slot 5 may not be
              // loaded yet and slot 0 may not show its error.
              ASSERT_TRUE (settleLoads (p));
              EXPECT_EQ (p.getSlotInfo (0).path, moved);
              EXPECT_EQ (p.getSlotInfo (0).name, "moved away");
              EXPECT_FALSE (p.getSlotInfo (0).loaded);
              EXPECT_EQ (p.getSlotInfo (0).error, "No existe el archivo");
              // The velocity range is restored although the file is missing, so the slot is ready
              // for when the file returns.
              EXPECT_EQ (p.slotVelLo[0].load(), 20);
              EXPECT_TRUE (p.getSlotInfo (5).loaded);
              EXPECT_EQ (p.getSlotInfo (5).path, present.getFullPathName());
          } },
        { "PARAM values that are not numbers fall back to defaults",
          "<PARAM id=\"threshold\" value=\"nan\"/><PARAM id=\"note\" value=\"60\"/><PARAM id=\"scan\" value=\"1e308\"/>",
          [] (auto& p)
          {
              // The good value stands between two bad ones, so this also shows that a bad PARAM
              // does not stop the reading of those after it. 1e308 fits a double but not a float,
              // whose largest value is about 3.4e38, and must still end as a usable setting.
              EXPECT_EQ (p.apvts.getRawParameterValue ("threshold")->load(), -30.0f);
              EXPECT_EQ (p.apvts.getRawParameterValue ("note")->load(), 60.0f);
              EXPECT_EQ (p.apvts.getRawParameterValue ("scan")->load(), 10.0f);
          } },
    };

    for (const auto& c : cases)
    {
        ProcessorHarness h;
        h.proc->prepareToPlay (48000.0, 512);
        // Gives slot 0 a range that is not the default before the restore, so that a slot the
        // state does not name can be seen to keep what it had.
        h.proc->setSlotVelocityRange (0, 10, 127);
        restore (*h.proc, wrap ("<PARAMETERS uiAdvanced=\"1\">" + c.body + "</PARAMETERS>"));
        // A fresh processor has this off, so it proves the state was decoded and applied. Without
        // it, rows that expect defaults, such as the eleven fingerprint values, would pass on a
        // state that was never read.
        EXPECT_TRUE (h.proc->uiAdvanced.load()) << c.what;
        SCOPED_TRACE (c.what);
        c.check (*h.proc);
    }
}

// Feeds one processor a series of damaged or foreign blocks and then checks that the settings made
// beforehand are still there. Running to the end is half of the test: no block may crash the
// parser or read past its end.
TEST (State, HostileDataKeepsTheCurrentState)
{
    ProcessorHarness h;
    auto& p = *h.proc;
    h.set (ParamIds::threshold, -41.0f);
    p.setSlotVelocityRange (6, 40, 50);
    p.uiAdvanced = true;
    // Saved after the changes above, so a damaged copy that can still be read brings back these
    // same values and does not disturb the checks at the end.
    const auto good = save (p);

    // The fixed seed gives the same blocks on each run, so a failure can be repeated.
    juce::Random r (1234);
    std::vector<juce::MemoryBlock> blobs;
    for (int i = 0; i < 200; ++i)
    {
        // Sizes run from 0 to 599 bytes, so an empty block can come up as well.
        juce::MemoryBlock b ((size_t) r.nextInt (600));
        r.fillBitsRandomly (b.getData(), b.getSize());
        blobs.push_back (b);
    }
    // Cuts at the borders of the layout: nothing, the marker alone, marker and length without
    // text, one byte of text, half the block, and all but the last byte.
    for (size_t cut : { (size_t) 0, (size_t) 4, (size_t) 8, (size_t) 9, good.getSize() / 2, good.getSize() - 1 })
        blobs.emplace_back (good.getData(), cut);
    {
        juce::MemoryBlock wrongMagic (good);
        static_cast<char*> (wrongMagic.getData())[0] = 'X';
        blobs.push_back (wrongMagic);
        // The length field, bytes 4 to 7, claims about two gigabytes while the block remains as
        // small as before. A reader that believed the field would run far past the end.
        juce::MemoryBlock lying (good);
        const juce::uint32 huge = 0x7fffffff;
        std::memcpy (static_cast<char*> (lying.getData()) + 4, &huge, 4);
        blobs.push_back (lying);
    }
    {
        // Nesting deep enough to overflow the stack of a recursive parser.
        std::string deep;
        // 200000 opening tags of three bytes each make 600000 bytes, and none of them is closed.
        for (int i = 0; i < 200000; ++i)
            deep += "<a>";
        // Put together by hand, because wrap would have to parse the nesting itself and would meet
        // the very stack depth that this block is meant to try on the processor.
        juce::MemoryBlock b;
        b.append ("VC2!", 4);
        const auto len = (juce::uint32) deep.size();
        b.append (&len, 4);
        b.append (deep.data(), len);
        blobs.push_back (b);
    }
    // Well-formed, with a known parameter under the wrong root element. If the root's name were
    // not checked, the threshold would end at -10.
    blobs.push_back (wrap ("<SOMETHING_ELSE><PARAM id=\"threshold\" value=\"-10\"/></SOMETHING_ELSE>"));
    blobs.push_back (wrap ("<!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]><PARAMETERS/>"));

    for (const auto& b : blobs)
        p.setStateInformation (b.getData(), (int) b.getSize());

    EXPECT_EQ (h.get (ParamIds::threshold), -41.0f);
    EXPECT_EQ (p.slotVelLo[6].load(), 40);
    // A root taken over from a foreign state would have changed the type of the parameter tree,
    // and later saves would then carry the wrong tag.
    EXPECT_EQ (p.apvts.state.getType().toString(), "PARAMETERS");

    // And the plug-in still saves and restores normally afterwards.
    ProcessorHarness fresh;
    restore (*fresh.proc, save (p));
    EXPECT_EQ (fresh.get (ParamIds::threshold), -41.0f);
    EXPECT_EQ (fresh.proc->slotVelHi[6].load(), 50);
}

TEST (State, SavingOnAHostThreadWhileSlotsChange)
{
    // Meant for the ThreadSanitizer build: a host saving from its own thread
    // while the message thread loads and clears slots.
    TempFolder tmp;
    const auto a = writeConstantWav (tmp.dir.getChildFile ("a.wav"), 1, 480, 0.1f, 48000.0);
    // The two paths differ in length as well as in text, so a save that caught one half replaced
    // by the other would match neither.
    const auto b = writeConstantWav (tmp.dir.getChildFile ("b with a longer name.wav"), 1, 480, 0.1f, 48000.0);
    ProcessorHarness h;
    auto& p = *h.proc;
    p.prepareToPlay (48000.0, 512);

    std::atomic<bool> stop { false };
    std::atomic<int> saves { 0 };
    // Borrows the processor, the files and the counters by reference, so it has to be joined
    // before they go out of scope.
    std::thread host ([&]
    {
        while (! stop.load())
        {
            const auto xml = savedXml (p);
            // A fatal assertion here ends only this thread's function. The count then stands
            // still, and the other loop gives up at its deadline.
            ASSERT_NE (xml, nullptr);
            const auto path = xml->getChildByName ("TRIGGER_SAMPLES")->getChildElement (1)->getStringAttribute ("path");
            // A save may see slot 1 before, between or after changes, so three answers are right:
            // no path, or either path whole. Anything else is a torn read.
            EXPECT_TRUE (path.isEmpty() || path == a.getFullPathName() || path == b.getFullPathName()) << path;
            ++saves;
        }
    });

    // The slots keep changing until the host has saved a good number of
    // times meanwhile: on a busy machine its thread may get few turns.
    constexpr int savesWanted = 50;
    const int before = saves.load();
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;
    // Runs at least 300 rounds, then goes on until 50 saves have been counted or 20 seconds have
    // passed, so a stalled saving thread cannot hang the test.
    for (int i = 0; i < 300 || (saves.load() - before < savesWanted && juce::Time::getMillisecondCounter() < deadline); ++i)
    {
        // Files alternate each round and the slot is cleared every third, so the pattern repeats
        // after six: a cleared, b, a, b cleared, a, b. Both files are thus both cleared just after
        // their load starts and left to be replaced by the next one.
        p.loadSample (1, i % 2 == 0 ? a : b);
        if (i % 3 == 0)
            p.clearSlot (1);
        // Takes finished loads while the other thread is saving, so installing a sample also
        // overlaps with the saves.
        p.handleUpdateNowIfNeeded();
    }
    // Counted before the loads settle, so saves made once the slots have stopped changing do not
    // count towards the wanted number.
    const int during = saves.load() - before;
    ASSERT_TRUE (settleLoads (p));
    stop = true;
    host.join();
    EXPECT_GE (during, savesWanted);
}

TEST (State, AnUnreachableSampleKeepsItsPathUntilTheUserChangesTheSlot)
{
    TempFolder tmp;
    // Neither the folder nor the file exists yet. Both are made further down, when the drive comes
    // back.
    const auto file = tmp.dir.getChildFile ("library").getChildFile ("snare.wav");
    const auto path = file.getFullPathName();
    const auto state = wrap ("<PARAMETERS><TRIGGER_SAMPLES><SAMPLE slot=\"3\" path=\"" + path
                             + "\" lo=\"40\"/></TRIGGER_SAMPLES></PARAMETERS>");

    // Opened while the library is unmounted: nothing plays, the error shows,
    // and every save writes the path back unchanged.
    ProcessorHarness h;
    auto& p = *h.proc;
    p.prepareToPlay (48000.0, 512);
    const auto other = writeConstantWav (tmp.dir.getChildFile ("other.wav"), 1, 480, 0.5f, 48000.0);
    // Fills the slot first, so that the restore has a playing sample to remove and not just an
    // empty slot to leave alone.
    p.loadSample (3, other);
    ASSERT_TRUE (settleLoads (p));
    ASSERT_TRUE (p.getSlotInfo (3).loaded);

    restore (p, state);
    ASSERT_TRUE (settleLoads (p));
    EXPECT_FALSE (p.getSlotInfo (3).loaded); // the sample it held before does not play on
    EXPECT_EQ (p.getSlotInfo (3).error, "No existe el archivo");
    EXPECT_EQ (p.getSlotInfo (3).name, "snare");
    // Two rounds, because a first save could write the path and drop it from the processor. The
    // second shows that saving leaves the slot's path as it was.
    for (int round = 0; round < 2; ++round)
    {
        const auto xml = savedXml (p);
        EXPECT_EQ (xml->getChildByName ("TRIGGER_SAMPLES")->getChildElement (3)->getStringAttribute ("path"), path);
        ProcessorHarness reopened;
        restore (*reopened.proc, save (p));
        ASSERT_TRUE (settleLoads (*reopened.proc));
        EXPECT_EQ (reopened.proc->getSlotInfo (3).path, path);
    }

    // The drive is back: reopening the project loads the sample.
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    writeConstantWav (file, 1, 480, 0.25f, 48000.0);
    // A new processor, restored from what the first one still saves: the path has outlived the
    // time without a file, and restoring is what makes it load.
    ProcessorHarness later;
    later.proc->prepareToPlay (48000.0, 512);
    restore (*later.proc, save (p));
    ASSERT_TRUE (settleLoads (*later.proc));
    EXPECT_TRUE (later.proc->getSlotInfo (3).loaded);
    EXPECT_TRUE (later.proc->getSlotInfo (3).error.isEmpty());

    // Loading another file or clearing the slot replaces the path as before.
    p.loadSample (3, other);
    ASSERT_TRUE (settleLoads (p));
    EXPECT_EQ (p.getSlotInfo (3).path, other.getFullPathName());
    p.clearSlot (3);
    // The slot's element is still written after a clear, with an empty path, so the eight slots
    // keep their positions.
    EXPECT_EQ (savedXml (p)->getChildByName ("TRIGGER_SAMPLES")->getChildElement (3)->getStringAttribute ("path"), "");
}

TEST (State, RestoreSetsEverySwitchExactly)
{
    // A host may leave a switch between its two ends (0.3 reads as off). After
    // a restore the parameter must hold exactly what the state says, and the
    // host must hear of the change.
    for (const float inBetween : { 0.3f, 0.7f })
    {
        SCOPED_TRACE (inBetween);
        ProcessorHarness source;
        // Taken from an untouched processor, so it holds the default of each parameter.
        const auto state = save (*source.proc);

        ProcessorHarness h;
        auto& params = h.proc->getParameters();
        for (auto* param : params)
            param->setValueNotifyingHost (inBetween);
        // Read back and not assumed to equal the number just set, since a parameter may round or
        // snap what it is given.
        std::vector<float> before;
        for (auto* param : params)
            before.push_back (param->getValue());
        // Added only now, so the changes made above are not counted as coming from the restore.
        ParameterChangeListener listener;
        h.proc->addListener (&listener);
        restore (*h.proc, state);
        // The listener lives on the stack and is destroyed before the processor, so it must be
        // taken off before this round ends.
        h.proc->removeListener (&listener);

        for (int i = 0; i < params.size(); ++i)
        {
            auto* param = params[i];
            // Both processors create their parameters in the same order, so the same index means
            // the same parameter.
            const float expected = source.proc->getParameters()[i]->getValue();
            if (dynamic_cast<juce::AudioParameterBool*> (param) != nullptr)
            {
                EXPECT_TRUE (param->getValue() == 0.0f || param->getValue() == 1.0f) << param->getName (64);
            }
            if (dynamic_cast<juce::AudioParameterFloat*> (param) != nullptr)
            {
                // The state holds plain values while getValue gives the 0 to 1 form, so a
                // continuous parameter goes through a conversion and back and needs a small
                // tolerance.
                EXPECT_NEAR (param->getValue(), expected, 1.0e-6f) << param->getName (64);
            }
            else
            {
                EXPECT_EQ (param->getValue(), expected) << param->getName (64);
            }
            // Only a value that moved has to be reported. A switch left at 0.3 already reads as
            // off, yet going to 0 is a move, so the host must hear of it; one that stood at
            // exactly its target need not be reported.
            if (before[(size_t) i] != expected)
            {
                EXPECT_GE (listener.changed.count (i), 1u) << param->getName (64);
            }
        }
    }
}

TEST (State, AParameterTheStateLacksGoesBackToItsDefault)
{
    // A state names the whole setting: restored into an instance that has been
    // played with, a parameter it lacks (a preset written before that
    // parameter existed, or by hand) takes its default, as it would in a fresh
    // instance, and the host hears of every parameter that moved.
    ProcessorHarness fresh, h;
    // Apart from curve, each value must differ from what the restore leaves behind, because the
    // check at the end expects a notification for it. Keep that in mind when a default changes.
    const std::pair<const char*, float> moved[] = {
        { ParamIds::threshold, -41.0f }, { ParamIds::note, 60.0f },   { ParamIds::curve, 0.5f },
        { ParamIds::sampler, 2.0f },     { ParamIds::bypass, 1.0f }, { ParamIds::sampleLevel, -7.5f },
        { ParamIds::lowCut, 300.0f },    { ParamIds::capLayers, 1.0f },
    };
    for (const auto& [id, value] : moved)
        h.set (id, value);

    ParameterChangeListener listener;
    h.proc->addListener (&listener);
    // Names two parameters only: threshold gets a new value, and curve gets the 0.5 it already
    // has. The rest must come from the defaults.
    restore (*h.proc, wrap ("<PARAMETERS><PARAM id=\"threshold\" value=\"-20\"/><PARAM id=\"curve\" value=\"0.5\"/></PARAMETERS>"));
    h.proc->removeListener (&listener);

    auto& params = h.proc->getParameters();
    for (int i = 0; i < params.size(); ++i)
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (params[i])->getParameterID();
        SCOPED_TRACE (id);
        if (id == ParamIds::threshold)
            EXPECT_EQ (h.get (ParamIds::threshold), -20.0f);
        else if (id == ParamIds::curve)
            EXPECT_EQ (h.get (ParamIds::curve), 0.5f);
        else
            EXPECT_EQ (params[i]->getValue(), fresh.proc->getParameters()[i]->getValue());
    }
    std::set<int> expectedChanged;
    // Seven of the eight moved parameters are expected. Curve is left out, since it goes from 0.5
    // to 0.5. Building a String compares the ids as text and not as pointers.
    for (const auto& [id, value] : moved)
        if (juce::String (id) != ParamIds::curve)
            for (int i = 0; i < params.size(); ++i)
                if (dynamic_cast<juce::RangedAudioParameter*> (params[i])->getParameterID() == id)
                    expectedChanged.insert (i);
    // Compares whole sets, so it fails on a missing notification and equally on one for a
    // parameter that did not move.
    EXPECT_EQ (listener.changed, expectedChanged);
}

TEST (State, APathOfTheOtherSystemAndASaveBeforeTheLoadsStartKeepEveryPath)
{
    TempFolder tmp;
    // A project moved between Linux and Windows names files the other way.
    const juce::String foreign = juce::File::isAbsolutePath ("/home/tolvane/caja 1.wav")
                                     ? juce::String (juce::CharPointer_UTF8 ("C:\\Users\\Jos\xc3\xa9\\M\xc3\xbasica\\caja 1.wav"))
                                     : juce::String ("/home/tolvane/caja 1.wav");
    const auto unmounted = tmp.dir.getChildFile ("library").getChildFile ("snare.wav").getFullPathName();
    const auto present = writeConstantWav (tmp.dir.getChildFile ("kick.wav"), 1, 480, 0.5f, 48000.0);
    // In the same form that pathsSaved returns, so one comparison also shows that the slots not
    // listed here have no path.
    const std::map<int, juce::String> paths { { 2, foreign }, { 3, unmounted }, { 4, present.getFullPathName() } };

    // Built as elements and not as text, so that the XML writer takes care of any character in the
    // paths that needs escaping.
    auto xml = juce::parseXML ("<PARAMETERS><TRIGGER_SAMPLES/></PARAMETERS>");
    for (const auto& [slot, path] : paths)
    {
        auto* e = xml->getChildByName ("TRIGGER_SAMPLES")->createNewChildElement ("SAMPLE");
        e->setAttribute ("slot", slot);
        e->setAttribute ("path", path);
    }
    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (*xml, state);

    ProcessorHarness h;
    auto& p = *h.proc;
    p.prepareToPlay (48000.0, 512);
    p.loadSample (2, present); // what the slot held before the restore stops
    ASSERT_TRUE (settleLoads (p));

    // Reads the paths from a save and leaves out the empty ones. The slot attribute is the key,
    // not the element's position.
    const auto pathsSaved = [] (TolvaneTriggerProcessor& proc)
    {
        std::map<int, juce::String> out;
        const auto saved = savedXml (proc);
        for (auto* e : saved->getChildByName ("TRIGGER_SAMPLES")->getChildIterator())
            if (e->getStringAttribute ("path").isNotEmpty())
                out[e->getIntAttribute ("slot")] = e->getStringAttribute ("path");
        return out;
    };

    // No update or settleLoads may come between this and the next check: the point is the save
    // made while the loads are still waiting.
    restore (p, state);
    // A host may save straight after restoring, before the loads have begun.
    EXPECT_EQ (pathsSaved (p), paths);
    ASSERT_TRUE (settleLoads (p));
    EXPECT_EQ (pathsSaved (p), paths);

    for (const int slot : { 2, 3 })
    {
        SCOPED_TRACE (paths.at (slot).toStdString());
        const auto info = p.getSlotInfo (slot);
        EXPECT_FALSE (info.loaded);
        EXPECT_EQ (info.error, "No existe el archivo");
        EXPECT_EQ (info.path, paths.at (slot));
    }
    // The name comes out right although the path uses the other system's separators: folders and
    // extension are cut off, leaving "caja 1".
    EXPECT_EQ (p.getSlotInfo (2).name, "caja 1");
    EXPECT_TRUE (p.getSlotInfo (4).loaded);

    ProcessorHarness reopened;
    reopened.proc->prepareToPlay (48000.0, 512);
    restore (*reopened.proc, save (p));
    ASSERT_TRUE (settleLoads (*reopened.proc));
    EXPECT_EQ (pathsSaved (*reopened.proc), paths);
}

// A state from a later version: everything this one knows, and parts of its
// own in every place a state has room for them. This version loads what it
// knows exactly as from a state without them, and a save writes the rest
// back, so a project opened here and saved again loses nothing of the newer
// version's. What describes a slot's file or the fingerprint goes once the
// user replaces them.
TEST (State, AStateOfALaterVersionLoadsWhatThisOneKnowsAndKeepsTheRest)
{
    TempFolder tmp;
    const auto kick = writeConstantWav (tmp.dir.getChildFile ("kick.wav"), 1, 480, 0.1f, 48000.0);
    const auto snare = writeConstantWav (tmp.dir.getChildFile ("snare.wav"), 1, 480, 0.2f, 48000.0);

    // Outlives the processor that wrote it. This plain state is both the base for the later
    // version's one and the yardstick for the comparisons.
    std::unique_ptr<juce::XmlElement> known;
    {
        ProcessorHarness h;
        h.proc->prepareToPlay (48000.0, 512);
        h.set (ParamIds::threshold, -31.0f);
        h.set (ParamIds::choke, 1.0f);
        h.proc->uiAdvanced = true;
        FingerprintSnapshot f;
        f.values.fill (0.25f);
        f.hits = 24;
        f.has = true;
        h.proc->setFingerprint (f);
        h.proc->loadSample (2, kick);
        h.proc->setSlotVelocityRange (2, 20, 100);
        ASSERT_TRUE (settleLoads (*h.proc));
        known = savedXml (*h.proc);
        ASSERT_NE (known, nullptr);
    }

    // The later version's parts, each marked so that it can be found and
    // taken out again.
    auto later = std::make_unique<juce::XmlElement> (*known);
    later->setAttribute ("formatVersion", "7");
    later->getChildByAttribute ("id", ParamIds::threshold)->setAttribute ("curve", "2");
    auto* futureParam = new juce::XmlElement ("PARAM");
    futureParam->setAttribute ("id", "futureKnob");
    futureParam->setAttribute ("value", "0.3");
    // Index 3 puts it among the known parameters and not after them, so the reader has to step
    // over it and go on. The parent element takes ownership of what is inserted.
    later->insertChildElement (futureParam, 3);
    auto* samplesXml = later->getChildByName ("TRIGGER_SAMPLES");
    auto* autoSetup = new juce::XmlElement ("TRIGGER_AUTO");
    autoSetup->setAttribute ("mode", "kick");
    autoSetup->createNewChildElement ("STEP")->setAttribute ("n", 1);
    // Text beside elements, which no version writes, is not kept (the
    // framework cannot write it back on one line).
    autoSetup->addTextElement ("loose text");
    // Finds the place of the slots' element so that TRIGGER_AUTO goes right before it. With
    // TRIGGER_LAST at the end, there are unknown elements both between the known ones and after
    // them.
    int samplesIndex = 0;
    while (later->getChildElement (samplesIndex) != samplesXml)
        ++samplesIndex;
    later->insertChildElement (autoSetup, samplesIndex);
    later->createNewChildElement ("TRIGGER_LAST")->setAttribute ("x", "y");
    later->addTextElement ("more loose text");
    samplesXml->setAttribute ("layers", "3");
    // One past the last slot, and its file exists. If the number were clamped to 7, slot 7 would
    // take this path, and the comparison of slot paths below would show it.
    auto* ninth = samplesXml->createNewChildElement ("SAMPLE");
    ninth->setAttribute ("slot", 8);
    ninth->setAttribute ("path", snare.getFullPathName());
    samplesXml->addTextElement ("S");
    auto* slot2 = samplesXml->getChildElement (2);
    slot2->setAttribute ("colour", "ffd04a");
    slot2->createNewChildElement ("LAYER")->setAttribute ("file", "kick-2.wav");
    auto* fp = later->getChildByName ("TRIGGER_FINGERPRINT");
    fp->setAttribute ("spread", "0.1");
    fp->createNewChildElement ("BANDS")->setAttribute ("n", 24);

    // Restores a state into the given processor and returns what that processor then saves. The
    // loads are settled in between, so the save shows the final slots. The caller keeps the
    // processor and can go on to inspect or change it.
    const auto restoredFrom = [&] (const juce::XmlElement& state, ProcessorHarness& h)
    {
        h.proc->prepareToPlay (48000.0, 512);
        juce::MemoryBlock b;
        juce::AudioProcessor::copyXmlToBinary (state, b);
        restore (*h.proc, b);
        // Not a fatal assertion, because those need a function without a return value.
        EXPECT_TRUE (settleLoads (*h.proc));
        return savedXml (*h.proc);
    };
    ProcessorHarness fromKnown, fromLater;
    const auto savedKnown = restoredFrom (*known, fromKnown);
    const auto savedLater = restoredFrom (*later, fromLater);
    ASSERT_NE (savedKnown, nullptr);
    ASSERT_NE (savedLater, nullptr);

    // Everything this version knows came back as from the plain state.
    for (const auto* id : ParamIds::all)
        EXPECT_EQ (fromLater.get (id), fromKnown.get (id)) << id;
    EXPECT_TRUE (fromLater.proc->uiAdvanced.load());
    EXPECT_EQ (fromLater.proc->getFingerprint(), fromKnown.proc->getFingerprint());
    for (int s = 0; s < kNumSlots; ++s)
    {
        EXPECT_EQ (fromLater.proc->getSlotInfo (s).path, fromKnown.proc->getSlotInfo (s).path) << s;
        EXPECT_EQ (fromLater.proc->slotVelLo[(size_t) s].load(), fromKnown.proc->slotVelLo[(size_t) s].load()) << s;
        EXPECT_EQ (fromLater.proc->slotVelHi[(size_t) s].load(), fromKnown.proc->slotVelHi[(size_t) s].load()) << s;
    }
    EXPECT_TRUE (fromLater.proc->getSlotInfo (2).loaded);

    // The save holds every part of the later version's, where it was written.
    const auto keptLater = [] (const juce::XmlElement& saved)
    {
        // Works on a copy: each part of the later version is checked and then taken out, so what
        // is left can be compared whole with a plain save. A part added to the later state above
        // needs its check and removal here, or that comparison fails.
        auto stripped = std::make_unique<juce::XmlElement> (saved);
        EXPECT_EQ (stripped->getStringAttribute ("formatVersion"), "7");
        stripped->removeAttribute ("formatVersion");
        auto* threshold = stripped->getChildByAttribute ("id", ParamIds::threshold);
        EXPECT_EQ (threshold->getStringAttribute ("curve"), "2");
        threshold->removeAttribute ("curve");
        auto* future = stripped->getChildByAttribute ("id", "futureKnob");
        EXPECT_NE (future, nullptr);
        // The expectation above does not stop the function, so the pointer is tested again before
        // it is used.
        if (future != nullptr)
        {
            EXPECT_EQ (future->getStringAttribute ("value"), "0.3");
            stripped->removeChildElement (future, true);
        }
        for (const char* tag : { "TRIGGER_AUTO", "TRIGGER_LAST" })
        {
            auto* e = stripped->getChildByName (tag);
            EXPECT_NE (e, nullptr) << tag;
            if (e != nullptr)
            {
                // The element comes back, but the loose text put inside it does not.
                EXPECT_EQ (e->getAllSubText(), "") << tag;
                stripped->removeChildElement (e, true);
            }
        }
        auto* samples = stripped->getChildByName ("TRIGGER_SAMPLES");
        EXPECT_EQ (samples->getStringAttribute ("layers"), "3");
        samples->removeAttribute ("layers");
        auto* extraSlot = samples->getChildByAttribute ("slot", "8");
        EXPECT_NE (extraSlot, nullptr);
        samples->removeChildElement (extraSlot, true);
        auto* s2 = samples->getChildElement (2);
        EXPECT_EQ (s2->getStringAttribute ("colour"), "ffd04a");
        s2->removeAttribute ("colour");
        EXPECT_NE (s2->getChildByName ("LAYER"), nullptr);
        // A plain slot has no children, so clearing them brings it back to this version's form.
        // The fingerprint below is treated the same way.
        s2->deleteAllChildElements();
        auto* f = stripped->getChildByName ("TRIGGER_FINGERPRINT");
        EXPECT_EQ (f->getStringAttribute ("spread"), "0.1");
        f->removeAttribute ("spread");
        EXPECT_NE (f->getChildByName ("BANDS"), nullptr);
        f->deleteAllChildElements();
        return stripped;
    };
    // The same state, apart from the parts of the later version (the
    // parameter tree keeps its own at the end of the parameters).
    const auto strippedOnce = keptLater (*savedLater);
    // The false makes the order of attributes count as well, so the known attributes must keep
    // their places around the ones that were taken out.
    EXPECT_TRUE (strippedOnce->isEquivalentTo (savedKnown.get(), false))
        << strippedOnce->toString().toStdString() << "\n---\n" << savedKnown->toString().toStdString();

    // Saved again and again, and restored from its own save, it still keeps them.
    ProcessorHarness again;
    // Starts from the processor's own save and not from the state built above, so parts that
    // survive only the first trip would be missing here.
    const auto savedTwice = restoredFrom (*savedLater, again);
    ASSERT_NE (savedTwice, nullptr);
    EXPECT_TRUE (keptLater (*savedTwice)->isEquivalentTo (savedKnown.get(), false));

    // A new file in the slot and a new fingerprint take their parts with them;
    // the rest stays.
    again.proc->loadSample (2, snare);
    ASSERT_TRUE (settleLoads (*again.proc));
    // Differs from the first fingerprint in its values alone, 0.5 against 0.25, with the hits the
    // same. That is enough to count as a new one and drop the extra parts.
    FingerprintSnapshot relearned;
    relearned.values.fill (0.5f);
    relearned.hits = 24;
    relearned.has = true;
    again.proc->setFingerprint (relearned);
    const auto afterChanges = savedXml (*again.proc);
    const auto* s2 = afterChanges->getChildByName ("TRIGGER_SAMPLES")->getChildElement (2);
    EXPECT_EQ (s2->getStringAttribute ("path"), snare.getFullPathName());
    EXPECT_FALSE (s2->hasAttribute ("colour"));
    EXPECT_EQ (s2->getNumChildElements(), 0);
    const auto* f = afterChanges->getChildByName ("TRIGGER_FINGERPRINT");
    EXPECT_FALSE (f->hasAttribute ("spread"));
    EXPECT_EQ (f->getNumChildElements(), 0);
    // These parts belong neither to the slot's file nor to the fingerprint, so replacing those two
    // must not touch them.
    EXPECT_NE (afterChanges->getChildByName ("TRIGGER_AUTO"), nullptr);
    EXPECT_EQ (afterChanges->getChildByName ("TRIGGER_SAMPLES")->getStringAttribute ("layers"), "3");

    // A state of this version's own replaces what was kept.
    ProcessorHarness replaced;
    // Fills the processor with the later version's parts first. The plain state then goes into the
    // same instance, and any part left over from this one would break the comparison.
    restoredFrom (*later, replaced);
    const auto plain = restoredFrom (*known, replaced);
    EXPECT_TRUE (plain->isEquivalentTo (savedKnown.get(), false))
        << plain->toString().toStdString() << "\n---\n" << savedKnown->toString().toStdString();
}
