#include "EditorTestSupport.h"

#include "editor/AutoSetupStatus.h"

#include "widgets/EmbeddedFonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <set>

// The fonts are read here with FreeType itself rather than through the
// framework: the framework quietly draws a missing character with the font's
// empty-box glyph or with a fallback typeface, so a glyph that is not there
// would still come out as an outline.

using gui::EditorTest;

namespace
{
class FreeTypeFace
{
public:
    explicit FreeTypeFace (EmbeddedFonts::FontData font)
    {
        if (FT_Init_FreeType (&library) == 0)
            FT_New_Memory_Face (library, static_cast<const FT_Byte*> (font.data), (FT_Long) font.size, 0, &face);
    }

    ~FreeTypeFace()
    {
        if (face != nullptr)
            FT_Done_Face (face);
        if (library != nullptr)
            FT_Done_FreeType (library);
    }

    bool isOpen() const noexcept { return face != nullptr; }
    juce::String family() const { return face != nullptr ? juce::String (face->family_name) : juce::String(); }
    bool hasGlyphFor (juce::juce_wchar c) const { return FT_Get_Char_Index (face, (FT_ULong) c) != 0; }

    FreeTypeFace (const FreeTypeFace&) = delete;
    FreeTypeFace& operator= (const FreeTypeFace&) = delete;

private:
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

struct EmbeddedFont
{
    const char* family;
    EmbeddedFonts::FontData data;
};

std::vector<EmbeddedFont> embeddedFonts()
{
    return { { "Chakra Petch", EmbeddedFonts::chakraPetchRegular() }, { "VT323", EmbeddedFonts::vt323Regular() } };
}

void addCharacters (std::set<juce::juce_wchar>& characters, const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c >= 0x20)
            characters.insert (c);
    }
}

// Every text a component of the window shows: labels (the knobs' value boxes
// included), buttons and the name field.
void addWindowTexts (std::set<juce::juce_wchar>& characters, juce::Component& component)
{
    if (auto* label = dynamic_cast<juce::Label*> (&component))
        addCharacters (characters, label->getText());
    if (auto* button = dynamic_cast<juce::Button*> (&component))
        addCharacters (characters, button->getButtonText());
    if (auto* editor = dynamic_cast<juce::TextEditor*> (&component))
        addCharacters (characters, editor->getText());

    for (auto* child : component.getChildren())
        addWindowTexts (characters, *child);
}

juce::String describe (juce::juce_wchar c)
{
    return "U+" + juce::String::toHexString ((int) c).toUpperCase().paddedLeft ('0', 4) + " '"
           + juce::String::charToString (c) + "'";
}
} // namespace

TEST (EmbeddedFonts, BothAreTrueTypeFilesOfTheirOwnFamily)
{
    for (const auto& font : embeddedFonts())
    {
        SCOPED_TRACE (font.family);
        ASSERT_GE (font.data.size, 12u);

        // sfnt version 1.0: TrueType outlines. A WOFF file starts with "wOFF",
        // and neither Windows nor macOS builds a typeface from it.
        const auto* bytes = static_cast<const juce::uint8*> (font.data.data);
        EXPECT_EQ (juce::String::toHexString (bytes, 4, 0), "00010000");

        FreeTypeFace face (font.data);
        ASSERT_TRUE (face.isOpen());
        EXPECT_EQ (face.family(), font.family);
    }
}

TEST_F (EditorTest, EveryCharacterOfTheWindowsTextsAndTipsHasAGlyphInBothFonts)
{
    std::set<juce::juce_wchar> characters;

    // The Spanish letters and signs, whether a text uses them today or not.
    addCharacters (characters, juce::String (juce::CharPointer_UTF8 (
                                   "\xc3\xa1\xc3\xa9\xc3\xad\xc3\xb3\xc3\xba\xc3\xb1\xc3\xbc"    // á é í ó ú ñ ü
                                   "\xc3\x81\xc3\x89\xc3\x8d\xc3\x93\xc3\x9a\xc3\x91\xc3\x9c"    // Á É Í Ó Ú Ñ Ü
                                   "\xc2\xbf\xc2\xa1\xc2\xab\xc2\xbb\xe2\x80\xa6"                // ¿ ¡ « » …
                                   "0123456789+-.,:;()/%")));

    for (const auto& entry : editor->getTooltips().getEntries())
    {
        addCharacters (characters, entry.english);
        addCharacters (characters, entry.spanish);
    }

    for (const bool advanced : { false, true })
    {
        editor->setAdvanced (advanced);
        editor->resized();
        addWindowTexts (characters, *editor);
        for (const auto& caption : editor->getValueCaptions())
            addCharacters (characters, caption.text);
    }
    addCharacters (characters, editor->slotCaptionText (0) + editor->slotCaptionText (1));

    for (const auto* text : { StatusTexts::calibrationListening, StatusTexts::calibrationNotYet,
                              StatusTexts::calibrationNoHits, StatusTexts::learningNow, StatusTexts::noFingerprint,
                              StatusTexts::recordingNow, StatusTexts::nothingRecorded, StatusTexts::noAudioTakes,
                              StatusTexts::midiInNote, StatusTexts::midiInAll, StatusTexts::modeHintDropSamples,
                              StatusTexts::advancedActive, StatusTexts::slotsGainTune })
        addCharacters (characters, juce::String (juce::CharPointer_UTF8 (text)));
    // AUTO's outcomes are put together from pieces, with a true minus sign.
    AutoSetupResult done;
    done.valid = done.succeeded = done.filtersChanged = done.rejectBleed = true;
    done.otherHits = 1;
    addCharacters (characters, autoSetupStatusText (done));
    done.rejectBleed = false;
    done.otherHits = 0;
    addCharacters (characters, autoSetupStatusText (done));
    done.keptCurrent = true;
    addCharacters (characters, autoSetupStatusText (done));
    for (const auto failure : { AutoSetupFailure::none, AutoSetupFailure::silence, AutoSetupFailure::tooFewHits,
                                AutoSetupFailure::floorTooHot, AutoSetupFailure::noDominantDrum,
                                AutoSetupFailure::interrupted })
    {
        AutoSetupResult failed;
        failed.valid = true;
        failed.failure = failure;
        addCharacters (characters, autoSetupStatusText (failed));
    }
    for (const auto* text : { StatusTexts::autoListening, StatusTexts::autoCancelled, StatusTexts::autoUndone })
        addCharacters (characters, juce::String (juce::CharPointer_UTF8 (text)));

    for (int mode = 0; mode < 3; ++mode)
    {
        addCharacters (characters, juce::String (juce::CharPointer_UTF8 (StatusTexts::modeHintAdvanced[mode])));
        addCharacters (characters, juce::String (juce::CharPointer_UTF8 (StatusTexts::modeHintCommon[mode])));
    }

    // The tips alone bring in most of the accented letters.
    ASSERT_GT (characters.size(), 80u);

    for (const auto& font : embeddedFonts())
    {
        FreeTypeFace face (font.data);
        ASSERT_TRUE (face.isOpen()) << font.family;

        juce::StringArray missing;
        for (const auto c : characters)
            if (! face.hasGlyphFor (c))
                missing.add (describe (c));
        EXPECT_TRUE (missing.isEmpty()) << font.family << " has no glyph for " << missing.joinIntoString (", ");
    }
}
