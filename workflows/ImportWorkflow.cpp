#include "workflows/ImportWorkflow.h"

#include "workflows/PelmoraAudioProcessorEditor.h"

void ImportWorkflow::doImportPresets() {}
