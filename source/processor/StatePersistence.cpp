#include "processor/TolvaneTriggerProcessor.h"

#include <cstring>

namespace
{
const juce::Identifier samplesTag ("TRIGGER_SAMPLES");
const juce::Identifier sampleTag ("SAMPLE");
const juce::Identifier fingerprintTag ("TRIGGER_FINGERPRINT");

// Checks the XML text of a state blob before the framework's parser sees it.
// That parser trusts its input in ways hostile data can exploit: it recurses
// once per nesting level, reads past the end of malformed UTF-8, expands
// entities declared in a DOCTYPE, and can loop for ever on some malformed
// markup. A state we wrote is plain, well-formed XML: an optional declaration,
// then elements with quoted attributes, nested a few levels deep. Only text
// of that shape is handed on; anything else is unusable data.
class StateTextChecker
{
public:
    StateTextChecker (const char* textIn, int lengthIn) : text (textIn), length (lengthIn) {}

    bool check()
    {
        skipSpace();
        if (startsWith ("<?xml"))
        {
            const int end = find ("?>");
            if (end < 0)
                return false;
            pos = end + 2;
        }
        skipSpace();
        if (! element (0))
            return false;
        skipSpace();
        return pos == length;
    }

private:
    static constexpr int maxDepth = 64;
    const char* text;
    int length;
    int pos = 0;

    bool atEnd() const { return pos >= length; }
    char peek (int ahead = 0) const { return pos + ahead < length ? text[pos + ahead] : 0; }
    void skipSpace() { while (! atEnd() && juce::CharacterFunctions::isWhitespace (text[pos])) ++pos; }

    bool startsWith (const char* s) const
    {
        for (int i = 0; s[i] != 0; ++i)
            if (peek (i) != s[i])
                return false;
        return true;
    }

    int find (const char* s) const
    {
        for (int i = pos; i < length; ++i)
        {
            int k = 0;
            while (s[k] != 0 && i + k < length && text[i + k] == s[k])
                ++k;
            if (s[k] == 0)
                return i;
        }
        return -1;
    }

    static bool nameStart (char c) { return juce::CharacterFunctions::isLetter (c) || c == '_' || c == ':'; }
    static bool nameChar (char c) { return nameStart (c) || juce::CharacterFunctions::isDigit (c) || c == '-' || c == '.'; }

    bool name (juce::String* out = nullptr)
    {
        const int start = pos;
        if (! nameStart (peek()))
            return false;
        while (nameChar (peek()))
            ++pos;
        if (out != nullptr)
            *out = juce::String (text + start, (size_t) (pos - start));
        return true;
    }

    // A character reference or one of the five predefined entities.
    bool reference()
    {
        ++pos; // '&'
        for (const char* e : { "amp;", "lt;", "gt;", "quot;", "apos;" })
            if (startsWith (e))
            {
                pos += (int) strlen (e);
                return true;
            }
        if (peek() != '#')
            return false;
        ++pos;
        const bool hex = peek() == 'x';
        if (hex)
            ++pos;
        int digits = 0;
        while (hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) peek()) >= 0
                   : juce::CharacterFunctions::isDigit (peek()))
        {
            ++pos;
            ++digits;
        }
        if (digits == 0 || digits > 8 || peek() != ';')
            return false;
        ++pos;
        return true;
    }

    bool attributeValue()
    {
        const char quote = peek();
        if (quote != '"' && quote != '\'')
            return false;
        ++pos;
        while (! atEnd() && peek() != quote)
        {
            if (peek() == '<')
                return false;
            if (peek() == '&')
            {
                if (! reference())
                    return false;
            }
            else
                ++pos;
        }
        if (atEnd())
            return false;
        ++pos;
        return true;
    }

    bool element (int depth)
    {
        if (depth > maxDepth || peek() != '<')
            return false;
        ++pos;
        juce::String tag;
        if (! name (&tag))
            return false;

        for (;;)
        {
            const int before = pos;
            skipSpace();
            if (startsWith ("/>"))
            {
                pos += 2;
                return true;
            }
            if (peek() == '>')
            {
                ++pos;
                break;
            }
            if (pos == before || ! name())
                return false;
            skipSpace();
            if (peek() != '=')
                return false;
            ++pos;
            skipSpace();
            if (! attributeValue())
                return false;
        }

        for (;;)
        {
            if (atEnd())
                return false;
            if (peek() == '&')
            {
                if (! reference())
                    return false;
                continue;
            }
            if (peek() != '<')
            {
                ++pos;
                continue;
            }
            if (peek (1) == '/')
            {
                pos += 2;
                juce::String closing;
                if (! name (&closing) || closing != tag)
                    return false;
                skipSpace();
                if (peek() != '>')
                    return false;
                ++pos;
                return true;
            }
            if (! element (depth + 1))
                return false;
        }
    }
};

bool stateTextIsSafe (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return false;

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != 0x21324356) // "VC2!", the framework's wrapper
        return false;

    // The same span the framework's unwrapping would parse.
    const auto declared = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (declared <= 0)
        return false;
    const char* text = bytes + 8;
    int length = juce::jmin (sizeInBytes - 8, declared);
    for (int i = 0; i < length; ++i)
        if (text[i] == 0)
        {
            length = i;
            break;
        }

    return juce::CharPointer_UTF8::isValidString (text, length) && StateTextChecker (text, length).check();
}

double finiteOr (double value, double fallback) { return std::isfinite (value) ? value : fallback; }
} // namespace

void TolvaneTriggerProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = apvts.copyState();
    std::unique_ptr<juce::XmlElement> xml (state.createXml());
    if (xml == nullptr)
        return;

    xml->setAttribute ("uiAdvanced", uiAdvanced.load() ? "1" : "0");

    std::array<juce::String, kNumSlots> paths;
    auto* samplesXml = xml->createNewChildElement (samplesTag);
    for (int slot = 0; slot < kNumSlots; ++slot)
    {
        const auto index = (size_t) slot;
        auto* e = samplesXml->createNewChildElement (sampleTag);
        paths[index] = getSlotInfo (slot).path;
        e->setAttribute ("slot", slot);
        e->setAttribute ("path", paths[index]);
        e->setAttribute ("lo", slotVelLo[index].load());
        e->setAttribute ("hi", slotVelHi[index].load());
        e->setAttribute ("gain", (double) slotGainDb[index].load());
        e->setAttribute ("tune", (double) slotTuneSemitones[index].load());
        // Read by nothing on restore: it lets a host (or a test driving the
        // bundle, which cannot see the slots otherwise) tell that the file it
        // gave has finished loading.
        if (getSlotInfo (slot).loaded)
            e->setAttribute ("loaded", 1);
    }

    const auto fingerprint = getFingerprint();
    if (fingerprint.has)
    {
        juce::StringArray values;
        for (const auto v : fingerprint.values)
            values.add (juce::String (v, 6));
        auto* fp = xml->createNewChildElement (fingerprintTag);
        fp->setAttribute ("values", values.joinIntoString (","));
        fp->setAttribute ("hits", fingerprint.hits);
    }

    stateExtras.addTo (*xml, paths, fingerprint);
    copyXmlToBinary (*xml, destData);
}

void TolvaneTriggerProcessor::makeParametersMatchState()
{
    // The parameter tree skips a value that reads the same as the one it holds,
    // so a switch the host left at, say, 0.3 (which reads as off) would stay at
    // 0.3 after restoring "off". Every parameter is set to the restored value
    // itself, and the host hears of each one that moves.
    for (const auto* id : ParamIds::all)
    {
        auto* param = apvts.getParameter (id);
        const auto child = apvts.state.getChildWithProperty ("id", juce::String (id));
        const float plain = child.isValid() ? (float) child.getProperty ("value", param->convertFrom0to1 (param->getDefaultValue()))
                                            : param->convertFrom0to1 (param->getDefaultValue());
        const float normalised = param->convertTo0to1 (plain);
        if (param->getValue() != normalised)
            param->setValueNotifyingHost (normalised);
    }
}

void TolvaneTriggerProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (! stateTextIsSafe (data, sizeInBytes))
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);
    // Only a parameter tree of ours is taken; anything else would replace the
    // parameter state with a tree of another type and lose every setting.
    if (xml == nullptr || ! xml->hasTagName (apvts.state.getType().toString()))
        return;

    uiAdvanced = xml->getBoolAttribute ("uiAdvanced", false);
    // The saved Match stands: a learning that finished before the restore
    // does not get to overwrite it afterwards.
    pendingLearnedMatch = -1.0f;
    // AUTO would set its result over the restored settings: a listening
    // under way (or about to start) ends without setting anything.
    if (autoListening.load() || autoCommand.load() == AutoCommand::start)
        autoCommand = autoCancelByRestore;

    FingerprintSnapshot restoredFingerprint;
    if (auto* fp = xml->getChildByName (fingerprintTag))
    {
        const auto parts = juce::StringArray::fromTokens (fp->getStringAttribute ("values"), ",", {});
        if (parts.size() == numBands)
        {
            for (int k = 0; k < numBands; ++k)
                restoredFingerprint.values[(size_t) k] = (float) finiteOr (parts[k].getFloatValue(), 0.0);
            restoredFingerprint.hits = juce::jmax (0, fp->getIntAttribute ("hits", 0));
            restoredFingerprint.has = true;
        }
    }

    // A later version's own parts are set aside before anything is read, so
    // that what is read is exactly what this version knows.
    stateExtras.takeFrom (*xml, restoredFingerprint);

    std::vector<LoadRequest> requests;
    if (auto* samplesXml = xml->getChildByName (samplesTag))
    {
        for (auto* e : samplesXml->getChildIterator())
        {
            if (! e->hasAttribute ("slot"))
                continue;
            const int slot = e->getIntAttribute ("slot");
            if (slot < 0 || slot >= kNumSlots)
                continue;

            setSlotVelocityRange (slot, e->getIntAttribute ("lo", 1), e->getIntAttribute ("hi", 127));
            setSlotGainDb (slot, (float) juce::jlimit (-24.0, 12.0, finiteOr (e->getDoubleAttribute ("gain", 0.0), 0.0)));
            setSlotTuneSemitones (slot, (float) juce::jlimit (-12.0, 12.0, finiteOr (e->getDoubleAttribute ("tune", 0.0), 0.0)));

            // A file that cannot be reached now (an unmounted drive, a moved
            // library, a path written on the other system) is still asked
            // for: the load fails with its error, the slot keeps the path, and
            // the next save writes it back rather than losing the user's
            // assignment for good, even a save made before the load starts.
            const auto path = e->getStringAttribute ("path");
            if (path.isNotEmpty())
            {
                notePathRestored (slot, path);
                requests.push_back ({ slot, path });
            }
        }
    }

    if (restoredFingerprint.has)
        setFingerprint (restoredFingerprint);

    // What is left is the parameter tree. Values that are not numbers would
    // reach the host as NaN: those parameters fall back to their defaults.
    int paramCount = 0;
    for (int i = xml->getNumChildElements(); --i >= 0;)
    {
        auto* child = xml->getChildElement (i);
        if (! child->hasTagName ("PARAM"))
        {
            xml->removeChildElement (child, true);
            continue;
        }
        ++paramCount;
        if (child->hasAttribute ("value") && ! std::isfinite (child->getDoubleAttribute ("value")))
            child->removeAttribute ("value");
    }

    // A tree without a single parameter carries no settings; replacing the
    // state with it would quietly reset every parameter to its default.
    if (paramCount > 0)
    {
        apvts.replaceState (juce::ValueTree::fromXml (*xml));
        makeParametersMatchState();
    }

    if (! requests.empty())
    {
        {
            const juce::ScopedLock sl (loadLock);
            loadRequests.insert (loadRequests.end(), requests.begin(), requests.end());
        }
        triggerAsyncUpdate();
    }
}
