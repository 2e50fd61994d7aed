#include "app/PelmoraAudioProcessor.h"

#include "core/DeviceClaimRegistry.h"

#include "workflows/PelmoraAudioProcessorEditor.h"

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

// The wrapper copyXmlToBinary writes: magic number, 32-bit length, UTF-8 text.
// JUCE's XML parser steps past the end of malformed UTF-8, so a damaged block
// could crash the program at start-up; only well-formed text goes to it.
std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return nullptr;

    const auto* bytes = static_cast<const char*> (data);
    const auto length = static_cast<int> (juce::ByteOrder::littleEndianInt (bytes + 4));
    if (length <= 0 || ! juce::CharPointer_UTF8::isValidString (bytes + 8, juce::jmin (sizeInBytes - 8, length)))
        return nullptr;

    return juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
}
} // namespace

PelmoraAudioProcessor::PelmoraAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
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

    if (state->hasAttribute ("editorWidth"))
        editorWidth = state->getIntAttribute ("editorWidth");
    if (state->hasAttribute ("editorHeight"))
        editorHeight = state->getIntAttribute ("editorHeight");
    if (state->hasAttribute ("defaultLibraryFolder"))
        defaultLibraryFolder = state->getStringAttribute ("defaultLibraryFolder");
    if (state->hasAttribute ("lastFileChooserFolder"))
        lastFileChooserFolder = state->getStringAttribute ("lastFileChooserFolder");
    if (state->hasAttribute ("addSlotNumPrefix"))
        addSlotNumPrefix = state->getBoolAttribute ("addSlotNumPrefix");

    if (const auto* user = state->getChildByName ("UserLibraryFolders"))
    {
        userLibraryFolders.clear();
        for (const auto* folder : user->getChildIterator())
            userLibraryFolders.addIfNotAlreadyThere (folder->getStringAttribute ("path"));
    }

    if (const auto* hidden = state->getChildByName ("HiddenDefaultLibraryFolders"))
    {
        hiddenDefaultLibraryFolders.clear();
        for (const auto* folder : hidden->getChildIterator())
            hiddenDefaultLibraryFolders.addIfNotAlreadyThere (folder->getStringAttribute ("id"));
    }

    if (const auto* labels = state->getChildByName ("DeviceLabels"))
    {
        deviceLabels.clear();
        for (const auto* device : labels->getChildIterator())
        {
            const auto id = device->getStringAttribute ("id");
            if (id.isEmpty())
                continue;

            auto& entry = getOrAddDeviceLabel (id);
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
