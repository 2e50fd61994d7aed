/*
 * Gets the program ready before a step that moves presets between the library and a device, so the
 * step has something to act on. prepare acts only on steps that take presets from the library
 * (upload, drag to device) or from the device (download, drag to library, device rename, device
 * delete). It connects a device, makes rows visible in the source pane, switches the library to a
 * folder holding presets when it shows none, and selects a row for upload and download. Each thing
 * done is recorded as an event in the licence.
 */
#include "ChaosReadiness.h"

using Kind = ChaosStep::Kind;

namespace
{
bool fromLibrary (Kind kind)
{
    return kind == Kind::upload || kind == Kind::dragToDevice;
}

bool fromDevice (Kind kind)
{
    return kind == Kind::download || kind == Kind::dragToLibrary || kind == Kind::renameDevicePreset || kind == Kind::deleteDevicePresets;
}
} // namespace

void ChaosReadiness::prepare (const ChaosStep& step, ChaosLicence& licence)
{
    // The step's own numbers, apart from those its action and its faults use.
    auto own = [&step] (int k, int n) { return static_cast<int> (step.mix (7, 700 + k) % static_cast<juce::uint32> (n)); };
    // own mixes the step with salts from 700, kept apart from connect's salts from 710. own(0, 20)
    // gives 0 to 19, and any value from 13 to 19 leaves the step unprepared, so 13 of the 20
    // values go on to prepare it.
    if ((! fromLibrary (step.kind) && ! fromDevice (step.kind)) || own (0, 20) >= 13)
        return;

    connect (step, licence);
    // Rows are shown in the pane the step takes its presets from.
    auto& pane = fromLibrary (step.kind) ? ctx.library() : ctx.device();
    showRows (pane, licence);
    // An empty library pane counts as empty of presets only after its filters are cleared.
    if (fromLibrary (step.kind) && ChaosUser::rowCount (pane) == 0)
        showLibraryPresets (licence);

    // The buttons send the selection: one preset chosen where none is.
    if ((step.kind != Kind::upload && step.kind != Kind::download) || pane.list.getNumSelectedRows() > 0 || ! pane.list.isShowing())
        return;
    // Device rows with an empty name are passed over; every library row counts.
    juce::Array<int> rows;
    for (int row = 0; row < ChaosUser::rowCount (pane); ++row)
        if (pane.kind == PresetPane::Kind::Library || pane.visibleSlots.getReference (row).name.isNotEmpty())
            rows.add (row);
    if (rows.isEmpty())
        return;
    const auto row = rows[own (1, rows.size())];
    ctx.user.clickRow (pane, row);
    licence.events.add ("first selected row " + juce::String (row));
}

void ChaosReadiness::connect (const ChaosStep& step, ChaosLicence& licence)
{
    // Ports open to a device that does not answer stay as they are.
    if (ctx.connectionState() != 0)
        return;
    auto own = [&step] (int k, int n) { return static_cast<int> (step.mix (7, 710 + k) % static_cast<juce::uint32> (n)); };

    // The user's own "Disconnect" taken back.
    auto offered = false;
    // Reconnect is picked only when the app menu offers it enabled. Otherwise an open menu is
    // dismissed so that later clicks reach the window.
    for (const auto& item : ctx.user.openAppMenu())
        offered = offered || (item.text == "Reconnect Device" && item.enabled);
    if (offered && ctx.bench.tryPickMenuItem ("Reconnect Device", 500))
        licence.events.add ("first chose Reconnect Device");
    else if (ctx.bench.isMenuOpen())
        ctx.bench.dismissMenu();
    // Ticking until quiet lets a reconnect take effect before the state is read again.
    ctx.settler.tickUntilQuiet();

    // A synth plugged in, of those the program finds by their USB names.
    if (ctx.connectionState() == 0)
    {
        juce::Array<int> out;
        // The loop stops one short of synthCount, so the last synth is never plugged in here. When
        // every other synth is already plugged in, nothing happens.
        for (int i = 0; i < ChaosWorld::synthCount - 1; ++i)
            if (! ctx.world.isPluggedIn (i))
                out.add (i);
        if (! out.isEmpty())
        {
            const auto i = out[own (0, out.size())];
            ctx.world.plugIn (i);
            licence.events.add ("first plugged in synth " + juce::String (i));
            ctx.settler.tickUntilQuiet();
        }
    }

    // Or one the program passed over, picked from the device menu.
    if (ctx.connectionState() == 0)
    {
        ctx.bench.click (ctx.bench.connectionPill());
        RealMouse::waitFor ([this] { return ctx.bench.isMenuOpen(); }, 1000);
        juce::StringArray devices;
        // Device names are taken from the connection menu, leaving out entries that end in "..."
        // and the Disconnect entry.
        for (const auto& item : ctx.bench.readMenu())
            if (item.enabled && ! item.text.endsWith ("...") && item.text != "Disconnect")
                devices.add (item.text);
        if (! devices.isEmpty() && ctx.bench.tryPickMenuItem (devices[own (1, devices.size())], 500))
            licence.events.add ("first chose " + devices[own (1, devices.size())]);
        else if (ctx.bench.isMenuOpen())
            ctx.bench.dismissMenu();
    }

    // Until the names have loaded, answering what the program asks on the way.
    ctx.settler.settle (step, licence, {}, 20000);
}

void ChaosReadiness::showRows (PresetPane& pane, ChaosLicence& licence)
{
    // Filters are cleared only while nothing shows. The search text goes first, then, only if rows
    // are still missing, the category is set back to "Category: All".
    if (ChaosUser::rowCount (pane) == 0 && pane.searchField.editor.getText().isNotEmpty())
    {
        ctx.user.typeInto (pane.searchField.editor, "", true);
        licence.events.add ("first cleared the filter");
    }
    if (ChaosUser::rowCount (pane) == 0 && pane.categoryBox.getText() != "Category: All")
    {
        ctx.bench.click (pane.categoryBox);
        if (! ctx.bench.tryPickMenuItem ("Category: All") && ctx.bench.isMenuOpen())
            ctx.bench.dismissMenu();
        licence.events.add ("first cleared the category");
    }
}

void ChaosReadiness::showLibraryPresets (ChaosLicence& licence)
{
    juce::String folder;
    // The first folder in the pane's list with a .syx file directly inside is used. When there is
    // none, the library is left as it is.
    for (const auto& f : ctx.library().folders)
        if (folder.isEmpty() && juce::File (f).getNumberOfChildFiles (juce::File::findFiles, "*.syx") > 0)
            folder = f;
    if (folder.isEmpty())
        return;
    ctx.bench.click (ctx.library().dirButton);
    // The menu item picked is the folder's full path. After the switch, the code waits for rows to
    // appear.
    if (RealMouse::waitFor ([this] { return ctx.bench.isMenuOpen(); }, 1000) && ctx.bench.tryPickMenuItem (folder, 500))
    {
        licence.events.add ("first switched to " + juce::File (folder).getFileName());
        RealMouse::waitFor ([this] { return ChaosUser::rowCount (ctx.library()) > 0; }, 1000);
    }
    else if (ctx.bench.isMenuOpen())
        ctx.bench.dismissMenu();
    // The new folder may open under the same search or category, so the rows are checked again.
    showRows (ctx.library(), licence);
}
