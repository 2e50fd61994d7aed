#include "app/PelmoraAudioProcessor.h"

#include "core/DeviceClaimRegistry.h"
#include "core/OpenFileLimit.h"

#include "workflows/PelmoraAudioProcessorEditor.h"

#include <unordered_map>
#include <unordered_set>

namespace
{
const juce::Identifier stateTag { "PelmoraState" };

// Decimal with leading blanks and an optional sign, digits up to the first
// other character; no digits read as 0. Saturates instead of overflowing, so
// a huge value still counts as out of range.
juce::int64 parseDecimal (const juce::String& text)
{
    auto p = text.getCharPointer();
    while (p.isWhitespace())
        ++p;

    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = (p.getAndAdvance() == '-');

    juce::int64 value = 0;
    while (p.isDigit())
    {
        value = juce::jmin<juce::int64> (value * 10 + (p.getAndAdvance() - '0'), 1 << 30);
    }
    return negative ? -value : value;
}

// The attribute of each child, each distinct value once, in document order.
// A set keeps a damaged state with a huge list from taking quadratic time.
juce::StringArray readDistinct (const juce::XmlElement& list, const juce::Identifier& attribute)
{
    juce::StringArray values;
    std::unordered_set<juce::String> seen;
    for (const auto* child : list.getChildIterator())
    {
        auto value = child->getStringAttribute (attribute);
        if (seen.insert (value).second)
            values.add (std::move (value));
    }
    return values;
}

// A reference (after its "&", up to and without its ";") that names one of
// the five predefined entities or a character from 1 to 0x10FFFF, in as many
// digits as the parser reads.
bool isWellFormedReference (const char* ref, size_t length)
{
    for (const char* name : { "amp", "lt", "gt", "quot", "apos" })
        if (length == std::strlen (name) && std::memcmp (ref, name, length) == 0)
            return true;

    if (length < 2 || ref[0] != '#')
        return false;

    const bool hex = ref[1] == 'x';
    const size_t first = hex ? 2 : 1;
    const size_t digits = length - first;
    if (digits == 0 || digits > (hex ? 8u : 12u))
        return false;

    juce::int64 value = 0;
    for (size_t i = first; i < length; ++i)
    {
        const int digit = hex ? juce::CharacterFunctions::getHexDigitValue (static_cast<juce::juce_wchar> (ref[i]))
                              : (ref[i] >= '0' && ref[i] <= '9' ? ref[i] - '0' : -1);
        if (digit < 0)
            return false;
        value = value * (hex ? 16 : 10) + digit;
    }
    return value >= 1 && value <= 0x10FFFF;
}

// JUCE's XML parser steps past the end of its text on a character reference
// cut off by the end or by a NUL, carries on after references it cannot read,
// and loops forever on a processing instruction that follows text inside an
// element. A state holds none of these, so text with a NUL, a malformed
// reference or any processing instruction but a leading declaration is refused.
bool isSafeToParse (const char* text, size_t length)
{
    size_t i = 0;
    while (i < length && juce::CharacterFunctions::isWhitespace (text[i]))
        ++i;
    if (length - i >= 5 && std::memcmp (text + i, "<?xml", 5) == 0)
    {
        for (i += 5; i + 1 < length && ! (text[i] == '?' && text[i + 1] == '>'); ++i)
            if (text[i] == 0)
                return false;
        i += 2;
    }

    for (; i < length; ++i)
    {
        if (text[i] == 0 || (text[i] == '<' && i + 1 < length && text[i + 1] == '?'))
            return false;
        if (text[i] != '&')
            continue;

        const auto* end = static_cast<const char*> (std::memchr (text + i + 1, ';', length - i - 1));
        if (end == nullptr || ! isWellFormedReference (text + i + 1, static_cast<size_t> (end - (text + i + 1))))
            return false;
        i = static_cast<size_t> (end - text);
    }
    return true;
}

// The wrapper copyXmlToBinary writes: magic number, 32-bit length, UTF-8 text.
// JUCE's XML parser steps past the end of malformed text, so a damaged block
// could crash the program at start-up; only well-formed text goes to it.
std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return nullptr;

    const auto* bytes = static_cast<const char*> (data);
    const auto length = static_cast<int> (juce::ByteOrder::littleEndianInt (bytes + 4));
    if (length <= 0)
        return nullptr;

    const auto textLength = juce::jmin (sizeInBytes - 8, length);
    if (! juce::CharPointer_UTF8::isValidString (bytes + 8, textLength)
        || ! isSafeToParse (bytes + 8, static_cast<size_t> (textLength)))
        return nullptr;

    return juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
}
} // namespace

PelmoraAudioProcessor::PelmoraAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    raiseOpenFileLimit();

    // JUCE asks only the default look and feel which face a font gets, so
    // texts drawn in JUCE's default font (labels, alerts, menus) reach Jost
    // only this way. Set before any window draws text, as JUCE caches faces.
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
}

PelmoraAudioProcessor::~PelmoraAudioProcessor()
{
    DeviceClaimRegistry::releaseClaims (this);

    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &lookAndFeel)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

const juce::String PelmoraAudioProcessor::getName() const { return "Pelmora"; }
void PelmoraAudioProcessor::prepareToPlay (double, int) {}
void PelmoraAudioProcessor::releaseResources() {}

void PelmoraAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    for (auto ch = getTotalNumInputChannels(); ch < getTotalNumOutputChannels(); ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());
}

double PelmoraAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool PelmoraAudioProcessor::acceptsMidi() const { return true; }
bool PelmoraAudioProcessor::producesMidi() const { return true; }
bool PelmoraAudioProcessor::isMidiEffect() const { return false; }
juce::AudioProcessorEditor* PelmoraAudioProcessor::createEditor() { return new PelmoraAudioProcessorEditor (*this); }
bool PelmoraAudioProcessor::hasEditor() const { return true; }
int PelmoraAudioProcessor::getNumPrograms() { return 1; }
int PelmoraAudioProcessor::getCurrentProgram() { return 0; }
void PelmoraAudioProcessor::setCurrentProgram (int) {}
const juce::String PelmoraAudioProcessor::getProgramName (int) { return {}; }
void PelmoraAudioProcessor::changeProgramName (int, const juce::String&) {}

bool PelmoraAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
}

void PelmoraAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::XmlElement state (stateTag);
    state.setAttribute ("editorWidth", editorWidth);
    state.setAttribute ("editorHeight", editorHeight);
    state.setAttribute ("defaultLibraryFolder", defaultLibraryFolder);
    state.setAttribute ("lastFileChooserFolder", lastFileChooserFolder);
    state.setAttribute ("addSlotNumPrefix", addSlotNumPrefix ? "1" : "0");

    auto* user = state.createNewChildElement ("UserLibraryFolders");
    for (const auto& path : userLibraryFolders)
        user->createNewChildElement ("Folder")->setAttribute ("path", path);

    auto* hidden = state.createNewChildElement ("HiddenDefaultLibraryFolders");
    for (const auto& key : hiddenDefaultLibraryFolders)
        hidden->createNewChildElement ("Folder")->setAttribute ("id", key);

    auto* labels = state.createNewChildElement ("DeviceLabels");
    for (const auto& entry : deviceLabels)
    {
        auto* device = labels->createNewChildElement ("Device");
        device->setAttribute ("id", entry.id);
        device->setAttribute ("label", entry.label);
        if (entry.productId.has_value())
            device->setAttribute ("productId", static_cast<int> (*entry.productId));
    }

    copyXmlToBinary (state, destData);
}

void PelmoraAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto state = readStateXml (data, sizeInBytes);
    if (state == nullptr || ! state->hasTagName (stateTag))
        return;

    // Not getIntAttribute: it overflows on a damaged size. Saturated, any
    // size still fits an int.
    if (state->hasAttribute ("editorWidth"))
        editorWidth = static_cast<int> (parseDecimal (state->getStringAttribute ("editorWidth")));
    if (state->hasAttribute ("editorHeight"))
        editorHeight = static_cast<int> (parseDecimal (state->getStringAttribute ("editorHeight")));
    if (state->hasAttribute ("defaultLibraryFolder"))
        defaultLibraryFolder = state->getStringAttribute ("defaultLibraryFolder");
    if (state->hasAttribute ("lastFileChooserFolder"))
        lastFileChooserFolder = state->getStringAttribute ("lastFileChooserFolder");
    if (state->hasAttribute ("addSlotNumPrefix"))
        addSlotNumPrefix = state->getBoolAttribute ("addSlotNumPrefix");

    if (const auto* user = state->getChildByName ("UserLibraryFolders"))
        userLibraryFolders = readDistinct (*user, "path");

    if (const auto* hidden = state->getChildByName ("HiddenDefaultLibraryFolders"))
        hiddenDefaultLibraryFolders = readDistinct (*hidden, "id");

    if (const auto* labels = state->getChildByName ("DeviceLabels"))
    {
        deviceLabels.clear();
        // As getOrAddDeviceLabel does, but indexed: a damaged state may hold
        // a huge list.
        std::unordered_map<juce::String, int> indexOfId;
        for (const auto* device : labels->getChildIterator())
        {
            const auto id = device->getStringAttribute ("id");
            if (id.isEmpty())
                continue;

            const auto [at, added] = indexOfId.try_emplace (id, deviceLabels.size());
            if (added)
                deviceLabels.add ({ id, {}, std::nullopt });
            auto& entry = deviceLabels.getReference (at->second);
            entry.label = device->getStringAttribute ("label");
            if (device->hasAttribute ("productId"))
            {
                const auto value = parseDecimal (device->getStringAttribute ("productId"));
                if (value >= 0 && value <= 255)
                    entry.productId = static_cast<juce::uint8> (value);
            }
        }
    }
}

void PelmoraAudioProcessor::setDeviceLabel (const juce::String& deviceKey, const juce::String& label)
{
    for (int i = 0; i < deviceLabels.size(); ++i)
    {
        auto& entry = deviceLabels.getReference (i);
        if (entry.id != deviceKey)
            continue;

        entry.label = label;
        // An entry that still carries a learned model id must survive losing its label.
        if (label.isEmpty() && ! entry.productId.has_value())
            deviceLabels.remove (i);
        return;
    }

    if (label.isNotEmpty())
        deviceLabels.add ({ deviceKey, label, std::nullopt });
}

DeviceLabel& PelmoraAudioProcessor::getOrAddDeviceLabel (const juce::String& deviceKey)
{
    if (auto* existing = findDeviceLabel (deviceKey))
        return *existing;
    deviceLabels.add ({ deviceKey, {}, std::nullopt });
    return deviceLabels.getReference (deviceLabels.size() - 1);
}

DeviceLabel* PelmoraAudioProcessor::findDeviceLabel (const juce::String& deviceKey)
{
    for (auto& entry : deviceLabels)
        if (entry.id == deviceKey)
            return &entry;
    return nullptr;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PelmoraAudioProcessor();
}
