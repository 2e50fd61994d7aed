#include "core/PresetFileWriter.h"

PresetFileWriter::PresetFileWriter (const juce::File& targetFile) : target (targetFile)
{
    const auto folder = target.getParentDirectory();
    if (! folder.isDirectory() || target.isDirectory() || (target.existsAsFile() && ! target.hasWriteAccess()))
        return;

    // Hidden and without the ".syx" extension, so a leftover never shows up in a scan.
    temporary = folder.getNonexistentChildFile ("." + target.getFileName() + "-new", ".tmp", false);
    auto out = std::make_unique<juce::FileOutputStream> (temporary);
    if (out->openedOk())
        stream = std::move (out);
    else
        discard();
}

PresetFileWriter::~PresetFileWriter()
{
    discard();
}

void PresetFileWriter::discard()
{
    stream.reset();
    if (temporary != juce::File())
        temporary.deleteFile();
    temporary = juce::File();
}

bool PresetFileWriter::commit (const Sysex::Dump& parts)
{
    if (stream == nullptr)
        return false;

    juce::int64 expected = 0;
    bool written = true;
    for (const auto& part : parts)
    {
        written = written && stream->write (part.data(), part.size());
        expected += static_cast<juce::int64> (part.size());
    }
    if (written)
    {
        stream->flush();
        written = stream->getStatus().wasOk();
    }
    stream.reset();

    // The stream does not report every short write (a full disk, a size limit).
    if (! written || temporary.getSize() != expected || ! temporary.replaceFileIn (target))
    {
        discard();
        return false;
    }
    temporary = juce::File();
    return true;
}
