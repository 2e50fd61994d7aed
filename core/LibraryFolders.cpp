/*
 * Builds the folder list the library pane shows: four platform defaults, each hideable by key,
 * followed by absolute directories the user added, capped at maxCustomFolders with the oldest
 * dropped first. Each change (restore, add, remove) ends by calling rebuild, which derives
 * visibleDefaults and allFolders from defaults, hiddenKeys and customFolders. Editing those source
 * lists directly leaves the derived lists stale until rebuild runs. A path that matches a default
 * is never kept as a user folder, so no path appears twice.
 */
#include "core/LibraryFolders.h"

#include "core/ShellFolders.h"

namespace
{
// A base folder the platform lacks stays an empty path, so no folder is made
// relative to the file system's root.
juce::File childOf (const juce::File& base, const juce::String& name)
{
    // With an empty base, childOf (base, "Pelmora") gives juce::File() rather than "/Pelmora".
    return base.getFullPathName().isEmpty() ? juce::File() : base.getChildFile (name);
}

bool isExistingAbsoluteFolder (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) && juce::File (path).isDirectory();
}
} // namespace

LibraryFolders::LibraryFolders()
{
    const auto& shell = ShellFolders::getCurrent();
    const auto pelmora = childOf (shell.getDocumentsFolder(), "Pelmora");
    if (pelmora.getFullPathName().isNotEmpty())
        pelmora.createDirectory(); // a failure leaves it missing, and so not shown

    defaults = { { { "pelmora", pelmora, false },
                   { "music", shell.getMusicFolder(), false },
                   { "desktop", shell.getDesktopFolder(), false },
                   { "downloads", childOf (shell.getUserProfileFolder(), "Downloads"), false } } };

    // Existence is tested only here; a default created later counts only once add marks it.
    for (auto& d : defaults)
        d.exists = d.path.getFullPathName().isNotEmpty() && d.path.isDirectory();

    rebuild();
}

void LibraryFolders::restore (const juce::StringArray& savedUserFolders, const juce::StringArray& savedHiddenKeys)
{
    hiddenKeys.clear();
    // Only keys of the four defaults survive, so unknown saved keys are dropped.
    for (const auto& d : defaults)
        if (savedHiddenKeys.contains (d.key, false))
            hiddenKeys.add (d.key);

    customFolders.clear();
    for (const auto& path : savedUserFolders)
        if (isExistingAbsoluteFolder (path) && findDefaultByPath (path) == nullptr && ! customFolders.contains (path, false))
            customFolders.add (path);

    // Trimming keeps the last saved entries: twelve valid paths keep the third through the
    // twelfth.
    dropOldestBeyondLimit();
    rebuild();
}

void LibraryFolders::add (const juce::String& path)
{
    if (! isExistingAbsoluteFolder (path))
        return;

    // Defaults may share a path (unused XDG folders all point at home); they show and hide together.
    if (findDefaultByPath (path) != nullptr)
    {
        for (auto& d : defaults)
        {
            if (d.path.getFullPathName() == path)
            {
                // add has just confirmed the directory exists, even if it was missing at
                // construction.
                d.exists = true;
                hiddenKeys.removeString (d.key, false);
            }
        }
        rebuild();
        return;
    }

    if (customFolders.contains (path, false))
        return;

    customFolders.add (path);
    dropOldestBeyondLimit();
    rebuild();
}

void LibraryFolders::remove (const juce::String& path)
{
    // Hiding only one of two defaults with this path would leave the path listed.
    if (findDefaultByPath (path) != nullptr)
        for (const auto& d : defaults)
            if (d.path.getFullPathName() == path)
                hiddenKeys.addIfNotAlreadyThere (d.key, false);

    // This also runs for a default's path; removing a path the list lacks changes nothing.
    customFolders.removeString (path, false);
    rebuild();
}

DefaultLibraryFolder* LibraryFolders::findDefaultByPath (const juce::String& path)
{
    for (auto& d : defaults)
        if (path.isNotEmpty() && d.path.getFullPathName() == path)
            return &d;
    return nullptr;
}

const DefaultLibraryFolder* LibraryFolders::findDefaultByPath (const juce::String& path) const
{
    // The non-const overload only reads, so the const one reuses it.
    return const_cast<LibraryFolders*> (this)->findDefaultByPath (path);
}

void LibraryFolders::rebuild()
{
    visibleDefaults.clear();
    for (const auto& d : defaults)
        if (d.exists && ! hiddenKeys.contains (d.key, false))
            visibleDefaults.addIfNotAlreadyThere (d.path.getFullPathName(), false);

    allFolders = visibleDefaults;
    allFolders.addArray (customFolders);
}

void LibraryFolders::dropOldestBeyondLimit()
{
    while (customFolders.size() > maxCustomFolders)
        customFolders.remove (0);
}
