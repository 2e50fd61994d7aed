#include "core/PresetFileWriter.h"

PresetFileWriter::PresetFileWriter (const juce::File& targetFile) : target (targetFile)
{
    replacing = target.exists();
    if (replacing && (target.isDirectory() || ! target.hasWriteAccess()))
        return;

    // Hidden and without the ".syx" extension, so a leftover never shows up in
    // a scan. Unbuffered: a write reports at once whether every byte reached
    // the file, so a full disk or a size limit is never taken for success.
    temporary = target.getParentDirectory().getNonexistentChildFile ("." + target.getFileName() + "-new", ".tmp", false);
    auto out = std::make_unique<juce::FileOutputStream> (temporary, 0);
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

bool PresetFileWriter::commit (const Sysex::Dump& parts, Sync sync)
{
    if (stream == nullptr)
        return false;

    juce::MemoryBlock bytes;
    for (const auto& part : parts)
        bytes.append (part.data(), part.size());

    auto written = stream->write (bytes.getData(), bytes.getSize());
    if (written && (sync == Sync::always || replacing))
    {
        // JUCE's flush forces the bytes to the disk.
        stream->flush();
        written = stream->getStatus().wasOk();
    }
    stream.reset();

    if (! written || ! temporary.replaceFileIn (target))
    {
        discard();
        return false;
    }
    temporary = juce::File();
    return true;
}
