#pragma once

#include "ChaosContext.h"
#include "ChaosLicence.h"
#include "ChaosStep.h"

// The user's library work in a chaos walk: renaming, saving, binning,
// importing and exporting preset files, and the folder dropdown.
class ChaosLibraryActions
{
public:
    explicit ChaosLibraryActions (ChaosContext& c) : ctx (c) {}

    void perform (const ChaosStep& step, ChaosLicence& licence);

private:
    void rename (const ChaosStep& step, ChaosLicence& licence);
    void saveAs (const ChaosStep& step, ChaosLicence& licence);
    void moveToBin (const ChaosStep& step, ChaosLicence& licence);
    void import (const ChaosStep& step, ChaosLicence& licence);
    void exportBank (const ChaosStep& step, ChaosLicence& licence);
    void addFolder (const ChaosStep& step, ChaosLicence& licence);
    void switchFolder (const ChaosStep& step, ChaosLicence& licence);
    void removeFolder (const ChaosStep& step, ChaosLicence& licence);
    void undoRemoval (const ChaosStep& step, ChaosLicence& licence);
    void refresh (const ChaosStep& step, ChaosLicence& licence);

    // The library's rows for a preset to work on: a filter that hides them
    // all is cleared first, as the user who looks for one would.
    int rowsToWorkOn (ChaosLicence& licence);
    // Plain-clicks one row and ctrl-clicks a few more; the rows clicked.
    juce::Array<int> selectSome (const ChaosStep& step, int i, int most);
    bool openFolderDropdown();
    // Opens the folder dropdown and names one of its folders, picked by the step; empty if there is none.
    juce::String openDropdownOnAListedFolder (const ChaosStep& step, ChaosLicence& licence);

    ChaosContext& ctx;
};
